#ifndef ZEMMORLAX_ZEMMORLAX_H
#define ZEMMORLAX_ZEMMORLAX_H

// Everything a host uses: the platform classes, the interfaces, Validator
// and every binding class.
//
// Who owns what, for every binding class:
// - An object owns everything it holds (texts, children, list entries) and
//   frees it when it is destroyed, cleaned (Clean, InitData) or assigned to.
//   Copies, by constructor or assignment, are deep.
// - Getters lend. Get<Name>() and Get<Name>(int) answer a pointer into the
//   object, or null for a value or child never set; never delete it. A text
//   or child stays valid until it is set again, parsed again or the holder is
//   cleaned, assigned to or destroyed; a list entry until the holder is
//   cleaned, assigned to or destroyed. Indexes outside 0..GetNum<Name>s()-1
//   throw std::out_of_range.
// - Create lends too. Create<Child>() answers the child the object holds,
//   making one first if it has none; Create<Entry>() appends a new entry to
//   its list and answers it. Fill what it answers in place.
// - Set and Add copy. Set<Name>(const T*) stores a copy and leaves the
//   argument to the caller; null stores an empty text for a value (clears
//   the sequence number) and removes a child. Add<Name>(const T&) appends a
//   copy, of a list entry as the kind it is.
// - A list that holds several kinds (of one base) answers each entry as its
//   base: GetID() names its kind, the class name without "VDN"
//   ("InvoiceLineAdd" for VDNInvoiceLineAdd), as a static text never to be
//   freed or changed; cast to that class (static_cast) to reach what only the kind has.
// - A response refers to the request it was made from and never owns it: the
//   request must outlive the response. The pointer HandleAggregate answers is
//   lent like a getter's (see interfaces.h).
//
// A result's AddToMacroMap registers one definition and walks the result's
// lines on each call: N definitions over N lines asked that way cost N x N.
// A response's AddMacroDefinitions registers its request's whole macro map
// in time linear in the map and the lines.

#include <zemutil/zem_string.h>
#include <zemutil/Log.h>
#include <zemutil/MacroManager.h>
#include <zemcore/ETagID.h>
#include <zemcore/TagDefs.h>
#include <zemcore/RequestStatus.h>
#include <zemcore/MsgSetRequest.h>
#include <zemcore/MsgSetResponse.h>

#include <zemmorlax/export.h>
#include <zemmorlax/assert.h>
#include <zemmorlax/interfaces.h>
#include <zemmorlax/status.h>
#include <zemmorlax/Validator.h>
#include <zemmorlax/bindings.h>

#endif
