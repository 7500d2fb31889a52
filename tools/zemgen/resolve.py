"""The one pass that derives what the emitters need, once: the tag dictionary,
request/response pairs, storage layouts, the mixed lists, the kinds of each
base, which accessors override a slot and which base overloads stay visible.

It never fails: what it cannot resolve (an unknown class, a second response)
it leaves unset, and the lint table reports it.
"""

from __future__ import annotations

from dataclasses import replace
from typing import TYPE_CHECKING, Dict, FrozenSet, List, Mapping

if TYPE_CHECKING:
    from model import Field, Klass, Model, Slot

from model import (Accessor, MixedList, Tag, accessor_key, class_accessors, field_accessors, frozen_map,
                   function_name, mixed_accessors)


def resolve(model: Model) -> Model:
    classes = dict(model.classes)

    tags: Dict[int, Tag] = {}
    for t in model.declared_tags:
        tags.setdefault(t.number, t)
    for k in classes.values():
        for f in k.fields:
            if f.tag is not None:
                tags.setdefault(f.tag, Tag(f.tag, f.name, f.loc))

    responses: Dict[str, str] = {}
    for k in classes.values():
        if k.category == "response" and k.request in classes:
            responses.setdefault(k.request, k.name)

    kinds: Dict[str, List[str]] = {}
    for k in classes.values():
        if k.base is not None:
            kinds.setdefault(k.base, []).append(k.name)

    for name, k in list(classes.items()):
        mixed = _mixed_lists(k, classes)
        k = k.but(mixed=frozen_map(mixed))
        classes[name] = k.but(
            response=responses.get(name) if k.category == "request" else None,
            layout=tuple(_layout(k)),
            derived=tuple(kinds.get(name, ())) if k.category == "base" else (),
            overrides=frozen_map(_overrides(k, classes)),
            hidden=tuple(_hidden(k, classes)))
    return replace(model, classes=frozen_map(classes), tags=frozen_map(sorted(tags.items())))


def _mixed_lists(k: Klass, classes: Mapping[str, Klass]) -> Dict[str, MixedList]:
    entries: Dict[str, List[Field]] = {}
    for f in k.fields:
        if f.role == "mixed":
            entries.setdefault(f.stem or f.name, []).append(f)
    out: Dict[str, MixedList] = {}
    for stem, fields in entries.items():
        bases = {classes[f.type].base if f.type in classes else None for f in fields}
        base = bases.pop() if len(bases) == 1 else None
        out[stem] = MixedList(stem, base, tuple(fields))
    return out


def member_name(f: Field) -> str:
    """The storage name of a member: its element, or the stem of a mixed list."""
    return f.stem if f.role == "mixed" and f.stem else f.name


def _layout(k: Klass) -> List[str]:
    members = [f for f, _ in k.members()]
    words = k.storage
    if words == ("element-order",):
        return [member_name(f) for f in members] + ["SequenceNumber"]
    if words == ("lists-last",):
        single = ("value", "child", "attribute")
        return ([member_name(f) for f in members if f.role in single] + ["SequenceNumber"]
                + [member_name(f) for f in members if f.role not in single])
    return list(words)


def _slot_keys(k: Klass, classes: Mapping[str, Klass]) -> Dict[str, Slot]:
    base = classes.get(k.base) if k.base else None
    if base is None or base.category != "base":
        return {}
    return {accessor_key(sl.op, sl.name): sl for sl in base.slots}


def _overrides(
        k: Klass,
        classes: Mapping[str, Klass],
) -> Dict[str, FrozenSet[str]]:
    """Member name (a mixed list's stem for its own accessors) -> the ops of its
    accessors that override a slot."""
    keys = _slot_keys(k, classes)
    if not keys:
        return {}
    out: Dict[str, FrozenSet[str]] = {}
    for f, mixed in k.members():
        if mixed is None:
            out[f.name] = _matching(field_accessors(f), keys)
            continue
        out[mixed.stem] = _matching(mixed_accessors(mixed), keys)
        for entry in mixed.entries:
            out[entry.name] = _matching(field_accessors(entry), keys)
    return out


def _matching(accessors: List[Accessor], keys: Mapping[str, Slot]) -> FrozenSet[str]:
    return frozenset(op for op, name, t in accessors
                     if accessor_key(op, name) in keys and keys[accessor_key(op, name)].type == t)


def _hidden(k: Klass, classes: Mapping[str, Klass]) -> List[str]:
    """Function names the kind declares while the base has further overloads
    of them that the kind does not declare, which would otherwise be hidden."""
    keys = _slot_keys(k, classes)
    if not keys:
        return []
    accessors = class_accessors(k)
    declared = {accessor_key(op, name) for op, name, _ in accessors}
    names = {function_name(op, name) for op, name, _ in accessors}
    hidden = set()
    for key, sl in keys.items():
        fn = function_name(sl.op, sl.name)
        if fn in names and key not in declared:
            hidden.add(fn)
    return sorted(hidden)
