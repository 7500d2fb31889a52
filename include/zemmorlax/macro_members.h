#ifndef ZEMMORLAX_MACRO_MEMBERS_H
#define ZEMMORLAX_MACRO_MEMBERS_H

// The private members that the macro feature adds to the classes that
// register or use macros: declared with them, and the library's alone.

#include <zemmorlax/export.h>
#include <zemutil/zem_string.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>

namespace zemmorlax {
namespace macro {

// The library's access to a registering class's private members; a
// definition being registered; what a registering object registers itself.
struct Access;
struct Definition;
template <std::size_t Identifiers>
struct Registrant;

// The macro uses a holder recorded while it was parsed: one name per value
// tag, in ascending tag order, and the tag of the value stored last. A copy
// carries no uses, and assigning one empties the target, since a copy of a
// holder starts without them.
class ZEMMORLAX_API Uses {
public:
    using Handler = std::function<void(int tag, const zem_string* value)>;

    Uses();
    ~Uses();
    Uses(const Uses& other);
    Uses& operator=(const Uses& other);

    // HandleElement, after storing a value.
    void Handled(int tag);
    // HandleAttribute of the macro-use attribute: the decomposed name for
    // the tag handled last. The first name for a tag stays; a text the
    // registry does not read, or a use before any value, is ignored. True
    // when recorded.
    bool Record(const zem_string* text);
    // No uses and no tag handled.
    void Reset();

    // Hands each use whose name the registry expands to handle, with the
    // registered identifier, in ascending tag order.
    void ExpandWith(const Handler& handle) const;

private:
    std::map<int, std::unique_ptr<zem_string>> names_;
    int lastTag_;
    bool hasLastTag_;
};

}  // namespace macro
}  // namespace zemmorlax

#endif
