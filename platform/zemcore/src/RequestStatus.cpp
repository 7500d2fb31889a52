#include <zemcore/RequestStatus.h>

RequestStatus::RequestStatus() : code_(0) {}

void RequestStatus::SetStatus(int code) { code_ = code; }

void RequestStatus::SetParam(int index, const zem_string* text) {
    if (!text) {
        params_.erase(index);
        return;
    }
    // One copy, made into the map's own text: the caller keeps (and may free)
    // its text, which may even be this very parameter.
    params_[index] = *text;
}

int RequestStatus::GetStatus() const { return code_; }

const zem_string* RequestStatus::GetParam(int index) const {
    auto found = params_.find(index);
    return found == params_.end() ? nullptr : &found->second;
}

void RequestStatus::Reset() {
    code_ = 0;
    params_.clear();
}
