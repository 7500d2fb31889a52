"""The checks a resolved model must pass before anything is emitted, as a
table: each check has a name, a one-line purpose and a function that reports
through the diagnostics. docs/ARCHITECTURE.md lists the messages; the
generator's tests hold a bad schema for each.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Dict, Iterator, Tuple

if TYPE_CHECKING:
    from model import Field, Klass, Model, Tag
    from reader import Diagnostics

from confidential import check_confidential
from model import MEMBER_FLAGS, VALUE_KINDS, accessor_key, class_accessors, member_accessors


def _fields(model: Model) -> Iterator[Tuple[Klass, Field]]:
    for k in model.classes.values():
        for f in k.fields:
            yield k, f


def check_kinds(model: Model, diag: Diagnostics) -> None:
    for k, f in _fields(model):
        if f.is_value and f.type not in VALUE_KINDS:
            diag.error(f.loc, "unknown kind '%s'" % f.type)


def check_options(model: Model, diag: Diagnostics) -> None:
    for k, f in _fields(model):
        if not f.is_value or f.type not in VALUE_KINDS:
            continue
        seen = set()
        for opt in f.options:
            if opt.key not in VALUE_KINDS[f.type].options:
                diag.error(f.loc, "option '%s' does not apply to kind '%s'" % (opt.key, f.type))
            elif opt.key in seen:
                diag.error(f.loc, "option '%s' given twice" % opt.key)
            elif opt.key in ("min", "max") and opt.value == "-1":
                # The value check reads -1 as "no bound", so it cannot be a bound.
                diag.error(f.loc, "'%s -1' would mean no bound; leave the option out" % opt.key)
            seen.add(opt.key)
        if f.type == "enum" and f.enum is None:
            diag.error(f.loc, "an enumerated value needs 'of <Enumeration>'")


def check_ignoring(model: Model, diag: Diagnostics) -> None:
    for k in model.classes.values():
        if not k.ignores:
            continue
        for f in k.fields:
            if not f.is_value or f.role != "value" or f.tag is not None:
                diag.error(f.loc, "a class that ignores its callbacks holds only untagged values ('%s <Name> -')"
                           % (f.type if f.is_value else f.role))


def check_flags(model: Model, diag: Diagnostics) -> None:
    for k, f in _fields(model):
        if f.is_value:
            continue
        allowed = MEMBER_FLAGS.get(f.role, ())
        for opt in f.options:
            if opt.key not in allowed:
                diag.error(f.loc, "option '%s' does not apply to a %s" % (opt.key, f.role if f.role != "mixed" else "mixed list entry"))


def check_macros(model: Model, diag: Diagnostics) -> None:
    """The mechanisms of the macro feature fit together."""
    for k in model.classes.values():
        for f in k.fields:
            made = model.classes.get(f.type)
            if f.flag("lend"):
                if k.category != "request" and not k.defines:
                    diag.error(f.loc, "%s lends a map it is not lent: it takes no defMacro" % k.name)
                elif made is not None and not made.defines:
                    diag.error(f.loc, "a lent map goes to a class that defines macros; '%s' takes no defMacro" % f.type)
            if f.flag("expands") and made is not None and not (made.uses or made.expanding):
                diag.error(f.loc, "'%s' has no macro uses to expand" % f.type)
        r = k.registers
        if r is not None:
            values = {f.name for f in k.values}
            members = {f.name for f in k.fields if f.role in ("child", "list")} | set(k.mixed)
            for name in r.identifiers:
                if name not in values:
                    diag.error(r.loc, "registers '%s', which is not a value of %s" % (name, k.name))
            for name in r.asks:
                if name not in members:
                    diag.error(r.loc, "asks '%s', which is not a child or list of %s" % (name, k.name))
                    continue
                # The runtime indexes a list's entries by their own
                # registration, so an entry's own members would never be asked.
                for kind in model.listed_registrants(k, name) or []:
                    inner = kind.registers
                    if inner is not None and inner.asks:
                        diag.error(inner.loc, "%s asks members, but %s asks it as an entry of list '%s', "
                                   "where only an entry's own identifiers are matched" % (kind.name, k.name, name),
                                   (r.loc, "%s asks '%s' here" % (k.name, name)))
        if k.category == "response":
            request = model.classes.get(k.request) if k.request else None
            if request is not None and request.owns_map:
                results = [model.classes.get(f.type) for f in k.fields if f.role == "child"]
                if not results or results[0] is None or results[0].registers is None:
                    diag.error(k.loc, "%s answers a request with a macro map: its result must register "
                               "(a 'registers' line)" % k.name)


def check_tags_parsed(model: Model, diag: Diagnostics) -> None:
    for k, f in _fields(model):
        if f.tag is None and k.category != "response" and not k.ignores:
            what = "a value" if f.is_value else "an attribute" if f.role == "attribute" else "a child"
            diag.error(f.loc, "%s that is parsed needs a tag" % what)


def check_tag_names(model: Model, diag: Diagnostics) -> None:
    by_name: Dict[str, Tag] = {}
    for t in model.declared_tags:
        by_name.setdefault(t.name, t)
    # (number, name, loc) of every tag line and tagged member.
    sources = [(t.number, t.name, t.loc) for t in model.declared_tags] + [
        (f.tag, f.name, f.loc) for _, f in _fields(model) if f.tag is not None]
    for number, name, loc in sources:
        first = model.tags[number]
        if first.name != name:
            diag.error(loc, "tag %d named '%s' here and '%s' elsewhere" % (number, name, first.name),
                       (first.loc, "named '%s' here" % first.name))
            continue
        named = by_name.setdefault(name, first)
        if named.number != number:
            diag.error(loc, "element '%s' has tag %d here and %d elsewhere" % (name, number, named.number),
                       (named.loc, "tag %d here" % named.number))


def check_duplicates(model: Model, diag: Diagnostics) -> None:
    for k in model.classes.values():
        seen: Dict[str, Field] = {}
        for f in k.fields:
            if f.name in seen:
                diag.error(f.loc, "duplicate member '%s' in %s" % (f.name, k.name),
                           (seen[f.name].loc, "first declared here"))
            else:
                seen[f.name] = f


def check_child_classes(model: Model, diag: Diagnostics) -> None:
    for k, f in _fields(model):
        if not f.is_child:
            continue
        child = model.classes.get(f.type)
        if child is None:
            diag.error(f.loc, "unknown class '%s'" % f.type)
        elif child.category not in ("aggregate", "base"):
            diag.error(f.loc, "a child must be an aggregate, '%s' is a %s" % (f.type, child.category))
        elif child.category == "base" and child.pure and f.tag is not None and f.role != "mixed":
            diag.error(f.loc, "a parsed %s of pure base '%s' cannot make its entries; "
                       "list its kinds with 'list <Kind> <tag> <Class> in <Stem>'" % (f.role, f.type))


def check_mixed_lists(model: Model, diag: Diagnostics) -> None:
    for k in model.classes.values():
        for mixed in k.mixed.values():
            for entry in mixed.entries:
                entry_class = model.classes.get(entry.type)
                if entry_class is not None and entry_class.base is None:
                    diag.error(entry.loc, "'%s' in mixed list %s is not a kind of a base" % (entry.type, mixed.stem))
            if mixed.base is None and all(model.classes.get(e.type) and model.classes[e.type].base
                                          for e in mixed.entries):
                diag.error(mixed.entries[-1].loc, "the kinds of mixed list %s do not share one base" % mixed.stem)


def check_enums(model: Model, diag: Diagnostics) -> None:
    used = set()
    for k, f in _fields(model):
        if f.is_value and f.type == "enum" and f.enum:
            if f.enum not in model.enums:
                diag.error(f.loc, "unknown enumeration '%s'" % f.enum)
            used.add(f.enum)
    for enum in model.enums.values():
        if enum.name not in used:
            diag.error(enum.loc, "enumeration '%s' is never used" % enum.name)


def check_pairs(model: Model, diag: Diagnostics) -> None:
    answered: Dict[str, str] = {}
    for k in model.classes.values():
        if k.category != "response":
            continue
        target = model.classes.get(k.request) if k.request else None
        if k.request is None or target is None or target.category != "request":
            diag.error(k.loc, "response '%s' answers unknown request '%s'" % (k.name, k.request))
        elif k.request in answered:
            diag.error(k.loc, "request '%s' already answered by '%s'" % (k.request, answered[k.request]))
        else:
            answered[k.request] = k.name
    for k in model.classes.values():
        if k.category == "request" and k.response is None:
            diag.error(k.loc, "request '%s' has no response" % k.name)


def check_response_values(model: Model, diag: Diagnostics) -> None:
    for k, f in _fields(model):
        if k.category == "response" and f.role == "values":
            diag.error(f.loc, "a response holds no repeated values")


def check_slot_types(model: Model, diag: Diagnostics) -> None:
    for k in model.classes.values():
        for slot in k.slots:
            if slot.type not in ("text", "int") and slot.type not in model.classes \
                    and slot.type not in model.declared:
                diag.error(slot.loc, "unknown class '%s' (declare classes of later subsystems)" % slot.type)


def check_kinds_of_bases(model: Model, diag: Diagnostics) -> None:
    for k in model.classes.values():
        if k.base is None:
            if k.keep_build:
                diag.error(k.loc, "keepbuild needs a base")
            continue
        base = model.classes.get(k.base)
        if base is None or base.category != "base":
            diag.error(k.loc, "'%s' is not a base" % k.base)
            continue
        slots = {accessor_key(sl.op, sl.name): sl for sl in base.slots}
        for f, accessors in member_accessors(k):
            for op, name, t in accessors:
                slot = slots.get(accessor_key(op, name))
                if slot is not None and slot.type != t:
                    diag.error(f.loc, "%s of %s does not match the slot of %s: %s here, %s there"
                               % (accessor_key(op, name), k.name, base.name, t, slot.type),
                               (slot.loc, "slot declared here"))
        if base.pure:
            if k.keep_build:
                diag.error(k.loc, "keepbuild on a kind of pure base '%s', whose Build is pure" % base.name)
            have = {accessor_key(op, name) for op, name, _ in class_accessors(k)}
            for key, slot in slots.items():
                if key not in have:
                    diag.error(k.loc, "%s lacks %s, a slot of pure base %s"
                               % (k.name, accessor_key(slot.op, slot.name, slot.type), base.name),
                               (slot.loc, "slot declared here"))


def check_storage(model: Model, diag: Diagnostics) -> None:
    for k in model.classes.values():
        if k.category == "base":
            continue
        names = [f.name for f, _ in k.members() if f.role != "mixed"] + list(k.mixed) + ["SequenceNumber"]
        if sorted(k.layout) != sorted(names):
            diag.error(k.storage_loc or k.loc, "storage must list every member and SequenceNumber once")


def check_declared(model: Model, diag: Diagnostics) -> None:
    for name, loc in model.declared.items():
        if name in model.classes:
            diag.error(loc, "class '%s' is declared for later but also defined" % name,
                       (model.classes[name].loc, "defined here"))


# (name, what it guards) -> check; run in this order.
CHECKS = [
    ("kind", "every value kind is known", check_kinds),
    ("options", "options apply to their kind, once, and are real bounds", check_options),
    ("flags", "member options apply to their member", check_flags),
    ("ignores", "a class that ignores its callbacks keeps nothing", check_ignoring),
    ("macros", "lent maps, registrations and expansion fit together", check_macros),
    ("tag-needed", "what is parsed has a tag", check_tags_parsed),
    ("tag-names", "one tag, one name; one name, one tag", check_tag_names),
    ("duplicate-member", "a member name once per class", check_duplicates),
    ("child-class", "children and lists hold aggregates or bases that can be made", check_child_classes),
    ("mixed-list", "the kinds of one mixed list share a base", check_mixed_lists),
    ("enum", "enumerations are defined and used", check_enums),
    ("pairs", "each request has exactly one response", check_pairs),
    ("response-values", "responses hold no repeated values", check_response_values),
    ("slot-type", "slot types are defined or declared", check_slot_types),
    ("base-kind", "kinds match their base's slots; kinds of a pure base fill every slot", check_kinds_of_bases),
    ("storage", "storage lists every member once", check_storage),
    ("declared", "a declared class is not also defined", check_declared),
    ("confidential", "a confidential mark names a parsed value", check_confidential),
]


def lint(model: Model, diag: Diagnostics) -> None:
    for _, _, check in CHECKS:
        check(model, diag)
    diag.raise_if_any()
