"""Checks a Windows program's application manifest, read back from the
executable: one RT_MANIFEST resource, ID 1, the one Windows reads when
it starts the program; the caller's rights (asInvoker, no uiAccess); and
exactly the Windows it declares itself written for.

usage: manifest.py program.exe
"""
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1

ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
TRUST = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"

# The supportedOS IDs that Microsoft gives each Windows.
WINDOWS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def manifests(pe):
    """Each RT_MANIFEST resource as (ID or name, its bytes)."""
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != RT_MANIFEST:
            continue
        for entry in kind.directory.entries:
            key = entry.id if entry.name is None else str(entry.name)
            for language in entry.directory.entries:
                data = language.data.struct
                found.append((key, pe.get_data(data.OffsetToData, data.Size)))
    return found


def check(path):
    problems = []
    found = manifests(pefile.PE(path))
    if [key for key, _ in found] != [CREATEPROCESS_MANIFEST_RESOURCE_ID]:
        return [f"RT_MANIFEST resources are {[key for key, _ in found]},"
                f" expected one, ID {CREATEPROCESS_MANIFEST_RESOURCE_ID}"]
    try:
        root = ElementTree.fromstring(found[0][1])
    except ElementTree.ParseError as error:
        return [f"the manifest is no well-formed XML: {error}"]
    if root.tag != f"{ASSEMBLY}assembly" or root.get("manifestVersion") != "1.0":
        problems.append(f"the manifest's root is {root.tag}"
                        f" version {root.get('manifestVersion')}")

    levels = root.findall(f"{TRUST}trustInfo/{TRUST}security/"
                          f"{TRUST}requestedPrivileges/{TRUST}requestedExecutionLevel")
    if len(levels) != 1:
        problems.append(f"{len(levels)} requestedExecutionLevel, expected one")
    for level in levels:
        wanted = {"level": "asInvoker", "uiAccess": "false"}
        if dict(level.attrib) != wanted:
            problems.append(f"requestedExecutionLevel is {dict(level.attrib)},"
                            f" expected {wanted}")

    ids = [element.get("Id", "").lower() for element in root.findall(
        f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/"
        f"{COMPATIBILITY}supportedOS")]
    for missing in WINDOWS.keys() - set(ids):
        problems.append(f"no supportedOS of {WINDOWS[missing]} ({missing})")
    for stray in sorted(set(ids) - WINDOWS.keys()):
        problems.append(f"a supportedOS of no Windows it is for: {stray}")
    for twice in sorted({i for i in ids if ids.count(i) > 1}):
        problems.append(f"supportedOS {twice} more than once")
    return problems


if __name__ == "__main__":
    program = sys.argv[1]
    faults = check(program)
    for fault in faults:
        print(f"{program}: {fault}")
    sys.exit(1 if faults else 0)
