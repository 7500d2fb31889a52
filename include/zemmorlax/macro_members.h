#ifndef ZEMMORLAX_MACRO_USES_H
#define ZEMMORLAX_MACRO_USES_H

// The macro uses of a holder: part of the classes that take the macro-use
// attribute, so it is declared with them. Its members are the library's.

#include <zemmorlax/export.h>
#include <zemutil/zem_string.h>

#include <functional>
#include <map>
#include <memory>

namespace zemmorlax {
namespace macro {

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
    // HandleAttribute(kUseTag, text): the decomposed name for the tag handled
    // last. The first name for a tag stays; a text the registry does not
    // read, or a use before any value, is ignored. True when recorded.
    bool Record(const zem_string* text);
    // No uses and no tag handled.
    void Reset();

    bool HasLastTag() const;
    int LastTag() const;  // -1 when none
    int Count() const;
    const zem_string* Name(int tag) const;  // null when the tag has no use

    // Hands each use whose name the registry expands to handle, with the
    // registered identifier, in ascending tag order. Always true.
    bool ExpandWith(const Handler& handle);

    // ExpandAllMacros of a holder: its own uses through its HandleElement,
    // then each list of children in order, each entry asked once; the answer
    // is the last entry's (true without one).
    template <class Holder, class... Lists>
    bool Expand(Holder& holder, const Lists&... lists);

private:
    std::map<int, std::unique_ptr<zem_string>> names_;
    int lastTag_;
    bool hasLastTag_;
};

}  // namespace macro
}  // namespace zemmorlax

#endif
