// zemmorlax-check [--help] [--] FILE...
//
// Reads documents whose root holds request elements ("-" reads standard
// input, named <stdin> in messages) and prints, for each request, one line:
//   <Element> requestID=<id or -> status=<code>[ param1="<text>"][ param2="<text>"]
// where status is what the request reports after macro expansion and
// validation (0 when valid). A request whose macros could not be expanded
// gets " macros=failed" appended.
//
//   <Element>: no such request                       no class for the element
//   <Element> requestID=<id> element=<name>[ attribute=<name>] line=<L> column=<C>: parse error: <message>
//                                                    a callback refused input
// where element (and attribute) is the name, as the document spells it, of
// what the refused callback was handed, and line and column (from 1) are
// those of that element's start tag: the library's message names every
// name it has no tag for alike, as '>>>unknown tag<<<'.
//
// With more than one FILE, every line starts with "<file>: ". A document
// with no request gets "<file>: no requests" on standard error, and one
// whose root is not VDXMLMsgsRq "<file>: root element is <name>, not
// VDXMLMsgsRq" (it is checked all the same); neither changes the exit
// status. --help (or -h) prints the usage on standard output and checks no
// file, wherever it stands before "--"; after "--" every argument is a FILE.
//
// Every text that comes from a document is printed so that a line stays one
// line and shows what it holds: parameters in double quotes, the element,
// requestID and names bare when they are printable ASCII without blanks or
// quotes and quoted otherwise, the message as the rest of the line. In all
// of them a backslash, control characters, bytes that are not UTF-8 and the
// invisible format characters (bidirectional controls, zero-width
// characters and the like) are written as backslash escapes, as are file
// names. A param1 whose param2 names an element that holds a card or
// national insurance number is masked but for its last four characters.
//
// Exit status: 2 when a file cannot be read, is not well-formed XML, carries
// a document type declaration, holds a text longer than 2147483647 bytes, or
// could not be checked for want of memory (its reason goes to standard
// error as "<file>: <reason>", and the next file is checked all the same),
// or when no FILE is given, or when the output could not be written (said
// on standard error); else 1 when any request could not be read, else
// 0 (also after --help). Invalid requests are not a failure of the checker.
// SIGPIPE keeps the action it was started with: by default a reader that
// leaves the pipe ends the checker, as it ends any filter; ignored, the
// write fails and counts as lost output.

#include "check.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return zemhost::check::Main(args, std::cin, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "zemmorlax-check: " << e.what() << '\n';
        return 2;
    }
}
