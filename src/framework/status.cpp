#include <zemmorlax/status.h>

#include <zemcore/ETagID.h>
#include <zemcore/RequestStatus.h>
#include <zemcore/TagDefs.h>
#include <zemmorlax/assert.h>

#include <utility>

namespace zemmorlax {

namespace {

std::unique_ptr<zem_string> CopyOf(const zem_string* text) {
    return text ? std::unique_ptr<zem_string>(new zem_string(*text)) : std::unique_ptr<zem_string>();
}

}  // namespace

StatusRecord::StatusRecord() = default;

StatusRecord::~StatusRecord() = default;

void StatusRecord::Reset() {
    code = 0;
    param2.reset();
    param1.reset();
}

void StatusRecord::CopyFrom(const StatusRecord& other) {
    if (this == &other) return;
    code = other.code;
    param2 = CopyOf(other.param2.get());
    param1 = CopyOf(other.param1.get());
}

void StatusRecord::RecordValue(int failCode, int tag, const zem_string& value) {
    // The new texts are made before the old ones go, so value may be param1 itself.
    std::unique_ptr<zem_string> valueCopy(new zem_string(value));
    std::unique_ptr<zem_string> name(new zem_string());
    if (!TagDefs::Lookup(static_cast<ETagID>(tag), *name)) name->replace("Unknown Tag");
    param1 = std::move(valueCopy);
    param2 = std::move(name);
    code = failCode;
}

void StatusRecord::RecordMacro(int failCode, const zem_string& text) {
    std::unique_ptr<zem_string> textCopy(new zem_string(text));
    param1 = std::move(textCopy);
    param2.reset();
    code = failCode;
}

bool StatusRecord::Report(RequestStatus& status, bool acceptsMacroCodes) const {
    if (code == 0) return false;
    status.SetStatus(code);  // handed on first, whatever the code
    switch (code) {
#define ZEMGEN_VALUE_KIND(test, code, passes) case code:
#include <zemgen/value_kinds.def>
#undef ZEMGEN_VALUE_KIND
        case 3020:  // no check makes it, but a host may store it
            status.SetParam(1, param1.get());
            status.SetParam(2, param2.get());
            return true;
        default:
            if (IsMacroRefusal(code) && acceptsMacroCodes) {
                status.SetParam(1, param1.get());
                return true;
            }
            break;
    }
    bool retVal = false;
    ZEMMORLAX_ASSERT(retVal == true);
    return false;
}

}  // namespace zemmorlax
