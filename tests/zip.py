"""Checks the Windows release zip: one top folder holding the two
programs, the README and LICENSE.txt, and nothing else; and in each
program the version information that Windows shows in its properties.

usage: zip.py package.zip version
"""
import sys
import zipfile

import pefile

DESCRIPTIONS = {
    "tarvel": "Reports an integer variable as it takes three values",
    "plinsk": "Writes three lines of fixed text",
}


def version_fields(data):
    pe = pefile.PE(data=data)
    fields = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                fields["language"] = table.LangID.decode()
                for key, value in table.entries.items():
                    fields[key.decode()] = value.decode()
    if hasattr(pe, "VS_FIXEDFILEINFO"):
        fixed = pe.VS_FIXEDFILEINFO[0]
        fields["binary"] = (fixed.FileVersionMS, fixed.FileVersionLS,
                            fixed.ProductVersionMS, fixed.ProductVersionLS)
    return fields


def main(path, version):
    top = path.rsplit("/", 1)[-1].removesuffix(".zip")
    problems = []
    with zipfile.ZipFile(path) as archive:
        names = sorted(archive.namelist())
        expected = sorted([top + "/"] + [top + "/" + name for name in (
            "LICENSE.txt", "README.md", "plinsk.exe", "tarvel.exe")])
        if names != expected:
            problems.append(f"holds {names}, expected {expected}")

        major, minor, patch = (int(part) for part in version.split("."))
        binary = ((major << 16) | minor, patch << 16) * 2
        for program, description in DESCRIPTIONS.items():
            name = f"{top}/{program}.exe"
            if name not in names:
                continue
            fields = version_fields(archive.read(name))
            wanted = {
                "language": "040904B0",
                "FileDescription": description,
                "FileVersion": version,
                "ProductVersion": version,
                "ProductName": "tarvel and plinsk",
                "OriginalFilename": f"{program}.exe",
                "InternalName": program,
                "LegalCopyright":
                    "Copyright (c) 2026 The tarvel and plinsk authors",
                "binary": binary,
            }
            for key, value in wanted.items():
                if fields.get(key) != value:
                    problems.append(f"{name}: {key} is {fields.get(key)!r},"
                                    f" expected {value!r}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
