#ifndef ZEMCORE_TAGDEFS_H
#define ZEMCORE_TAGDEFS_H

#include <zemcore/export.h>
#include <zemcore/ETagID.h>
#include <zemutil/zem_string.h>

// The dictionary of element and attribute names of the protocol.
class ZEMCORE_API TagDefs {
public:
    // Fills name and answers true for a known tag; false leaves name untouched.
    static bool Lookup(ETagID tag, zem_string& name);
    // The tag of a name (exact match); TAG_UNKNOWN when the dictionary has none.
    static ETagID Lookup(const zem_string& name);

    // Whether the element's text is a card or national insurance number: a
    // text a host may log shows such a value only through Masked.
    static bool IsConfidential(ETagID tag);
    static bool IsConfidential(const zem_string& name);
    // The text with each character but the last four replaced by '*'.
    static zem_string Masked(const zem_string& text);
};

#endif
