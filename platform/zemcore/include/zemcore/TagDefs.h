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
};

#endif
