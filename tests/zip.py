"""Checks what a Windows user sees of the release zip: the version
information that Windows shows in each program's properties, and the
README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt, which must have
CR LF line ends only, the README naming its own zip and stating the C
runtime of its build.

usage: zip.py package.zip version msvcrt|ucrt|msvc
"""
import sys
import zipfile

import pefile

DESCRIPTIONS = {
    "tarvel": "Reports an integer variable as it takes three values",
    "plinsk": "Writes three lines of fixed text",
}

# What each build's README.txt must say it imports, and must not.
RUNTIMES = {
    "msvcrt": ("KERNEL32.dll and msvcrt.dll", "api-ms-win-crt"),
    "ucrt": ("api-ms-win-crt-*.dll", "only KERNEL32.dll and msvcrt.dll"),
    "msvc": ("only KERNEL32.dll", "api-ms-win-crt"),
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


def main(path, version, runtime):
    top = path.rsplit("/", 1)[-1].removesuffix(".zip")
    problems = []
    with zipfile.ZipFile(path) as archive:
        major, minor, patch = (int(part) for part in version.split("."))
        binary = ((major << 16) | minor, patch << 16) * 2
        for program, description in DESCRIPTIONS.items():
            name = f"{program}.exe"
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

        for text in ("README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
            data = archive.read(text)
            lines = data.split(b"\n")
            if len(lines) < 2 or lines[-1] != b"" or any(
                    not line.endswith(b"\r") for line in lines[:-1]):
                problems.append(f"{text}: not every line ends in CR LF")
            if b"\r" in b"".join(line[:-1] for line in lines[:-1]):
                problems.append(f"{text}: a CR stands alone")
        readme = archive.read("README.txt").decode("ascii")
        # It names the folder that unpacking makes, which holds the
        # programs themselves, and the zip; it says how to read the exit
        # status, run them from anywhere, where they run, and what
        # Smart App Control does.
        for words in ("of the zip's name, and tarvel.exe and plinsk.exe are in"
                      " that folder\r\n   itself, beside this README.txt:\r\n"
                      f"       {top}\r\n",
                      f"Unblock-File {top}.zip",
                      "echo %ERRORLEVEL%", "$LASTEXITCODE",
                      "add their folder to your account's PATH",
                      "needs no\r\nadministrator rights",
                      "The programs are for Windows 7 and later",
                      "64-bit Windows runs them through WOW64",
                      "Windows 11 on ARM through its emulation of x86",
                      "They are tested\r\nonly under wine",
                      "Smart App Control", "offers no \"Run anyway\"",
                      "THIRD-PARTY-NOTICES.txt"):
            if words not in readme:
                problems.append(f"README.txt does not say {words!r}")
        said, unsaid = RUNTIMES[runtime]
        if said not in readme:
            problems.append(f"README.txt does not say it imports {said}")
        if unsaid in readme:
            problems.append(f"README.txt says {unsaid}, not so of this build")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
