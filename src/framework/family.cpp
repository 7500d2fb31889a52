#include "family.h"

#include <string>

namespace zemmorlax {
namespace family {

namespace {

void TagName(int tag, zem_string& name) {
    if (!TagDefs::Lookup(static_cast<ETagID>(tag), name)) name.replace(">>>unknown tag<<<");
}

// Every value check of one kind, as the status record sees it.
template <class Check>
bool CheckOne(StatusRecord& status, int code, int tag, const Text& value, Check check) {
    if (!value || check(value.get())) return true;
    status.RecordValue(code, tag, *value);
    return false;
}

template <class Check>
bool CheckAll(StatusRecord& status, int code, int tag, const Texts& values, Check check) {
    const zem_string* lastFailure = nullptr;
    for (const auto& entry : values)
        if (!check(entry.get())) lastFailure = entry.get();
    if (!lastFailure) return true;
    status.RecordValue(code, tag, *lastFailure);
    return false;
}

const int kBoolCode = 3010;
const int kAmountCode = 3040;
const int kPriceCode = 3045;
const int kPercentCode = 3050;
const int kQuantityCode = 3060;
const int kGuidCode = 3065;
const int kStringCode = 3070;
const int kIntegerCode = 3085;
const int kEnumCode = 3110;

bool IsAmount(const zem_string* v) { return Validator::ValidateAmount(v, -1, -1); }
bool IsPrice(const zem_string* v) { return Validator::ValidatePrice(v, -1, -1); }
bool IsQuantity(const zem_string* v) { return Validator::ValidateQuantity(v, -1, -1); }
bool IsPercent(const zem_string* v) { return Validator::ValidatePercent(v, -1, -1); }
bool IsBool(const zem_string* v) { return Validator::ValidateBool(v); }
bool IsGUID(const zem_string* v) { return Validator::ValidateGUID(v); }

}  // namespace

void SetText(Text& field, const zem_string* value) {
    Text copy(value ? new zem_string(*value) : new zem_string());
    field.swap(copy);
}

void SetOptionalText(Text& field, const zem_string* value) {
    Text copy(value ? new zem_string(*value) : nullptr);
    field.swap(copy);
}

void AddText(Texts& list, const zem_string& value) { list.emplace_back(new zem_string(value)); }

void CopyTexts(Texts& to, const Texts& from) {
    to.clear();
    to.reserve(from.size());
    for (const auto& entry : from) to.emplace_back(new zem_string(*entry));
}

void ThrowUnexpected(int tag, const zem_string* value) {
    zem_string name;
    TagName(tag, name);
    zem_string message("unexpected tag '");
    message.append(name.c_str());
    message.append("' with value '");
    message.append(value ? value->c_str() : ">>>value unknown<<<");
    message.append("'.");
    throw SAXParseHandlerException(message.c_str());
}

SAXParseable* WarnUnexpected(const char* source, int tag) {
    zem_string name;
    TagName(tag, name);
    zem_string message("unexpected tag '");
    message.append(name.c_str());
    message.append("'.");
    Log::getLogger()->warn(source, 0, message.c_str(), 0);
    return nullptr;
}

SAXParseable* IgnoreAggregate(int) { return nullptr; }

void Ignore(int) {}

void BuildText(XMLBuilderInterface& builder, const zem_string& name, const Text& value) {
    if (value && !value->empty()) builder.AddElement(name, value.get());
}

void BuildTexts(XMLBuilderInterface& builder, const zem_string& name, const Texts& values) {
    for (const auto& entry : values) builder.AddElement(name, entry.get());
}

bool CheckString(StatusRecord& status, int tag, const Text& value, int max) {
    return CheckOne(status, kStringCode, tag, value,
                    [max](const zem_string* v) { return Validator::ValidateString(v, 0, max); });
}
bool CheckAmount(StatusRecord& status, int tag, const Text& value) {
    return CheckOne(status, kAmountCode, tag, value, IsAmount);
}
bool CheckPrice(StatusRecord& status, int tag, const Text& value) {
    return CheckOne(status, kPriceCode, tag, value, IsPrice);
}
bool CheckQuantity(StatusRecord& status, int tag, const Text& value) {
    return CheckOne(status, kQuantityCode, tag, value, IsQuantity);
}
bool CheckPercent(StatusRecord& status, int tag, const Text& value) {
    return CheckOne(status, kPercentCode, tag, value, IsPercent);
}
bool CheckBool(StatusRecord& status, int tag, const Text& value) {
    return CheckOne(status, kBoolCode, tag, value, IsBool);
}
bool CheckEnum(StatusRecord& status, int tag, const Text& value, const zem_string& list) {
    return CheckOne(status, kEnumCode, tag, value,
                    [&list](const zem_string* v) { return Validator::ValidateEnum(v, list); });
}
bool CheckInteger(StatusRecord& status, int tag, const Text& value, int min, int max) {
    return CheckOne(status, kIntegerCode, tag, value,
                    [min, max](const zem_string* v) { return Validator::ValidateInteger(v, min, max); });
}
bool CheckGUID(StatusRecord& status, int tag, const Text& value) {
    return CheckOne(status, kGuidCode, tag, value, IsGUID);
}

bool CheckString(StatusRecord& status, int tag, const Texts& values, int max) {
    return CheckAll(status, kStringCode, tag, values,
                    [max](const zem_string* v) { return Validator::ValidateString(v, 0, max); });
}
bool CheckAmount(StatusRecord& status, int tag, const Texts& values) {
    return CheckAll(status, kAmountCode, tag, values, IsAmount);
}
bool CheckPrice(StatusRecord& status, int tag, const Texts& values) {
    return CheckAll(status, kPriceCode, tag, values, IsPrice);
}
bool CheckQuantity(StatusRecord& status, int tag, const Texts& values) {
    return CheckAll(status, kQuantityCode, tag, values, IsQuantity);
}
bool CheckPercent(StatusRecord& status, int tag, const Texts& values) {
    return CheckAll(status, kPercentCode, tag, values, IsPercent);
}
bool CheckBool(StatusRecord& status, int tag, const Texts& values) {
    return CheckAll(status, kBoolCode, tag, values, IsBool);
}
bool CheckEnum(StatusRecord& status, int tag, const Texts& values, const zem_string& list) {
    return CheckAll(status, kEnumCode, tag, values,
                    [&list](const zem_string* v) { return Validator::ValidateEnum(v, list); });
}
bool CheckInteger(StatusRecord& status, int tag, const Texts& values, int min, int max) {
    return CheckAll(status, kIntegerCode, tag, values,
                    [min, max](const zem_string* v) { return Validator::ValidateInteger(v, min, max); });
}
bool CheckGUID(StatusRecord& status, int tag, const Texts& values) {
    return CheckAll(status, kGuidCode, tag, values, IsGUID);
}

bool Passed(StatusRecord& status) {
    status.code = 0;
    return true;
}

}  // namespace family
}  // namespace zemmorlax
