#ifndef ZEMTEST_EVERY_CLASS_ROWS_H
#define ZEMTEST_EVERY_CLASS_ROWS_H

// Adds the every-class rows of some subsystems. The unit that includes this
// defines ZEMTEST_SUBSYSTEM_<name>(row) as row for each subsystem it adds;
// the others are defined empty here, and a subsystem not named here fails
// to compile. A subsystem no unit adds fails the tests that check every
// class has its rows.

#include "every_class.h"

#include <iterator>
#include <type_traits>
#include <vector>

#ifndef ZEMTEST_SUBSYSTEM_framework
#define ZEMTEST_SUBSYSTEM_framework(row)
#endif
#ifndef ZEMTEST_SUBSYSTEM_lists
#define ZEMTEST_SUBSYSTEM_lists(row)
#endif
#ifndef ZEMTEST_SUBSYSTEM_names
#define ZEMTEST_SUBSYSTEM_names(row)
#endif
#ifndef ZEMTEST_SUBSYSTEM_items
#define ZEMTEST_SUBSYSTEM_items(row)
#endif
#ifndef ZEMTEST_SUBSYSTEM_sales
#define ZEMTEST_SUBSYSTEM_sales(row)
#endif
#ifndef ZEMTEST_SUBSYSTEM_purchases
#define ZEMTEST_SUBSYSTEM_purchases(row)
#endif
#ifndef ZEMTEST_SUBSYSTEM_company
#define ZEMTEST_SUBSYSTEM_company(row)
#endif
#ifndef ZEMTEST_SUBSYSTEM_integration
#define ZEMTEST_SUBSYSTEM_integration(row)
#endif

namespace zemtest {
namespace {

// The bases are placeholders that only their kinds fill, so they have no
// row of their own.
#define ZEMTEST_OBJECT(Class, Element) ObjectCase{#Class, Element, ShapeOf<Class>(), &MakeObject<Class>},
#define ZEMTEST_OBJECT_aggregate(Class, Element) ZEMTEST_OBJECT(Class, Element)
#define ZEMTEST_OBJECT_kind(Class, Element) ZEMTEST_OBJECT(Class, Element)
#define ZEMTEST_OBJECT_base(Class, Element)
#define ZEMTEST_OBJECT_pure_base(Class, Element)
#define ZEMTEST_OBJECT_request(Class, Element)
#define ZEMTEST_OBJECT_response(Class, Element)
#define ZEMGEN_CLASS(category, Class, Element, subsystem) \
    ZEMTEST_SUBSYSTEM_##subsystem(ZEMTEST_OBJECT_##category(Class, Element))
const std::vector<ObjectCase> kObjects = {
#include <zemgen/classes.def>
};
#undef ZEMGEN_CLASS
#undef ZEMTEST_OBJECT_aggregate
#undef ZEMTEST_OBJECT_kind
#undef ZEMTEST_OBJECT_base
#undef ZEMTEST_OBJECT_pure_base
#undef ZEMTEST_OBJECT_request
#undef ZEMTEST_OBJECT_response
#undef ZEMTEST_OBJECT

// The requests of the subsystems added, picked from the list of classes,
// since the list of requests does not say their subsystem.
template <class Rq>
struct Picked : std::false_type {};

#define ZEMTEST_PICK_request(Class) \
    template <>                     \
    struct Picked<Class> : std::true_type {};
#define ZEMTEST_PICK_aggregate(Class)
#define ZEMTEST_PICK_kind(Class)
#define ZEMTEST_PICK_base(Class)
#define ZEMTEST_PICK_pure_base(Class)
#define ZEMTEST_PICK_response(Class)
#define ZEMGEN_CLASS(category, Class, Element, subsystem) ZEMTEST_SUBSYSTEM_##subsystem(ZEMTEST_PICK_##category(Class))
#include <zemgen/classes.def>
#undef ZEMGEN_CLASS
#undef ZEMTEST_PICK_request
#undef ZEMTEST_PICK_aggregate
#undef ZEMTEST_PICK_kind
#undef ZEMTEST_PICK_base
#undef ZEMTEST_PICK_pure_base
#undef ZEMTEST_PICK_response

// Only a picked request instantiates its factories.
template <class Rq, class Rs, bool = Picked<Rq>::value>
struct RequestRow {
    static void AddTo(std::vector<RequestCase>&, const char*, const char*, const char*) {}
};
template <class Rq, class Rs>
struct RequestRow<Rq, Rs, true> {
    static void AddTo(std::vector<RequestCase>& rows, const char* rq, const char* element, const char* rs) {
        rows.push_back(RequestCase{rq, element, rs, &MakeRequest<Rq>, &RequestParse<Rq>, &Respond<Rq, Rs>});
    }
};

[[maybe_unused]] const bool kAdded = [] {
    ObjectCases().insert(ObjectCases().end(), kObjects.begin(), kObjects.end());
#define ZEMGEN_REQUEST(Rq, Element, Rs) RequestRow<Rq, Rs>::AddTo(RequestCases(), #Rq, Element, #Rs);
#include <zemgen/requests.def>
#undef ZEMGEN_REQUEST
    return true;
}();

}  // namespace
}  // namespace zemtest

#endif
