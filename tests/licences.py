"""Checks every licence that a bill of materials gives: each expression
and identifier valid SPDX, as Debian's python3-license-expression reads
it, a WITH naming an exception, and each written as that library
normalises it, so that a scanner reads it as written; each licence with
no SPDX identifier named by a LicenseRef- of SPDX's form, with its text,
so that a component's licences together are an SPDX expression. Then
the check itself is tried on expressions that it must refuse.

usage: licences.py bom.cdx.json...
"""
import json
import re
import sys

from license_expression import ExpressionError, get_spdx_licensing

licensing = get_spdx_licensing()


def fault(expression):
    """What is wrong with EXPRESSION, or None."""
    try:
        info = licensing.validate(expression, strict=True)
    except (ExpressionError, AttributeError) as error:
        return f"is no SPDX expression: {error}"
    if info.errors:
        return "; ".join(info.errors)
    if info.normalized_expression != expression:
        return f"normalises to {info.normalized_expression!r}"
    return None


def licences(bom):
    """Each licence choice of BOM, with the name of what it is of."""
    def of(component):
        for choice in component.get("licenses", []):
            yield component.get("name", "?"), choice
        for ancestor in component.get("pedigree", {}).get("ancestors", []):
            yield from of(ancestor)

    yield from of(bom["metadata"]["component"])
    for component in bom.get("components", []):
        yield from of(component)


def check(path):
    with open(path, encoding="utf-8") as file:
        return check_bom(json.load(file))


def check_bom(bom):
    problems = []
    for name, choice in licences(bom):
        if "expression" in choice:
            said = fault(choice["expression"])
            if said:
                problems.append(f"{name}: {choice['expression']!r} {said}")
        elif "id" in choice.get("license", {}):
            said = fault(choice["license"]["id"])
            if said:
                problems.append(f"{name}: {choice['license']['id']!r} {said}")
        else:
            licence = choice.get("license", {})
            said = reference_fault(licence.get("name", ""))
            if said or not licence.get("text", {}).get("content", "").strip():
                problems.append(
                    f"{name}: a licence with neither an SPDX identifier nor a LicenseRef- and its text"
                    + (f": {licence.get('name', '')!r} {said}" if said else "")
                )
    return problems


def reference_fault(name):
    """What is wrong with NAME as a licence of SPDX's own LicenseRef- form,
    or None."""
    if not re.fullmatch(r"LicenseRef-[A-Za-z0-9.-]+", name):
        return "is no LicenseRef- of letters, digits, dots and dashes"
    # A licence that SPDX has an identifier of is named by it.
    known = {key.lower() for key in licensing.known_symbols}
    if name[len("LicenseRef-"):].lower() in known:
        return f"names {name[len('LicenseRef-'):]!r}, which SPDX has an identifier of"
    # A key of the bill's own, which no list of SPDX's knows.
    try:
        licensing.parse(name, validate=False)
    except ExpressionError as error:
        return f"is no SPDX expression: {error}"
    return None


# Expressions the check must refuse, each for its own reason.
refused = [
    "lgpl-2.1-or-later",  # normalises to other letters
    "GPL-3.0+ WITH GCC-exception-3.1",  # a deprecated form
    "GPL-3.0-or-later with GCC-exception-3.1",  # an operator in small letters
    "MIT-like",  # no SPDX identifier
    "LGPL-2.1-or-later AND",  # not an expression
    "GPL-3.0-or-later WITH LGPL-2.1-or-later",  # WITH a licence, not an exception
    "MIT AND GCC-exception-3.1",  # an exception standing alone
]
# Names of licences SPDX has no identifier of, that it must refuse.
refused_names = [
    "Keith-Marshall",  # no LicenseRef-
    "LicenseRef-Keith Marshall",  # a space
    "LicenseRef-public_domain",  # an underscore
    "LicenseRef-ZPL-2.1",  # a licence that SPDX has an identifier of
]
# A licence of the bill's own, named as SPDX asks, without its text.
untold = {"metadata": {"component": {"name": "untold", "licenses": [
    {"license": {"name": "LicenseRef-Lucent"}}]}}}
failed = False
for expression in refused:
    if fault(expression) is None:
        print(f"the check takes {expression!r}")
        failed = True
for name in refused_names:
    if reference_fault(name) is None:
        print(f"the check takes the licence name {name!r}")
        failed = True
if not check_bom(untold):
    print("the check takes a LicenseRef- without its text")
    failed = True
found = 0
for path in sys.argv[1:]:
    for problem in check(path):
        print(f"{path.rsplit('/', 1)[-1]}: {problem}")
        failed = True
    found += 1
if not found:
    print("no bill of materials to check")
    sys.exit(2)
sys.exit(1 if failed else 0)
