#!/usr/bin/env python3
"""The registry tool.

refusals: a module it cannot load, a registration the library refuses (a clash, an initializer
that throws), a library that registers no
class, an output it cannot write, a bad command line, a path that is no regular file and a module
file shorter than its ELF header declares (every cut copy of the module) each end with a clear
message and a non-zero status, within seconds and never by a signal; a module padded with a hole of
terabytes loads as the module does.

output: --help, both forms of --module and a module named by its file in the current folder, the
listing by schema against the descriptions (with the singular counts of a module of one class, and
a deprecated alias listed under its own schema), its columns, and the field kind names of --json.

    registry_tool_test.py refusals TOOL CLASHING_MODULE MODULE THROWING_MODULE
    registry_tool_test.py output TOOL MODULE SINGLE_MODULE ALIAS_MODULE CONSTANTS_HEADER SCHEMA.toml...
"""

import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import tomllib
from pathlib import Path

USAGE = "usage: kovra-registry"
CASES = [
    # (arguments, status, text the message must hold[, file the output goes to])
    (["--module", "/nonexistent/libnothing.so"], 1, "cannot load /nonexistent/libnothing.so"),
    (["--module", "{clash}"], 1, "/Schemas/KOVRASchema:IdObject is already registered"),
    (["--module", "{throwing}"], 1,
     "was refused: its descriptor initializer threw: no description today"),
    (["--module", "libz.so.1"], 1, 'the module "libz.so.1" registered no class'),
    # The library itself, loaded already, found by its SONAME.
    (["--module", "libkovraSDK.so.6"], 1, 'the module "libkovraSDK.so.6" registered no class'),
    ([], 1, "cannot write the listing", "/dev/full"),
    (["--json"], 1, "cannot write the listing", "/dev/full"),
    (["--help"], 1, "cannot write the help text", "/dev/full"),
]

# A bad command line, wherever the bad argument stands: status 2, the problem and the usage.
USAGE_CASES = [
    (["--jsn"], 'unknown argument "--jsn"'),
    (["--help", "--bogus"], 'unknown argument "--bogus"'),
    (["-h", "-x"], 'unknown argument "-x"'),
    (["--json", "--module", "{module}", "extra"], 'unknown argument "extra"'),
    (["--module"], "--module needs a path"),
    (["--module", ""], "--module needs a path"),
    (["--module="], "--module needs a path"),
    (["--module=", "--help"], "--module needs a path"),
]

# Longer than any of these runs takes; a tool that blocks fails the case instead of the suite.
TIMEOUT = 20


def run_tool(tool, arguments, output=None, cwd=None):
    options = {"stderr": subprocess.PIPE, "text": True, "timeout": TIMEOUT, "cwd": cwd}
    try:
        if output:
            with open(output, "w") as out:
                return subprocess.run([tool, *arguments], stdout=out, **options)
        return subprocess.run([tool, *arguments], stdout=subprocess.PIPE, **options)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(arguments, "timeout", "", f"no end in {TIMEOUT} s")


def elf_layout(data):
    """The ends of an ELF file's segments, where its program header table starts and ends, and
    where its section header table starts."""
    wide = data[4] == 2
    header = "<16xHHIQQQIHHHHHH" if wide else "<16xHHIIIIIHHHHHH"
    fields = struct.unpack_from(header, data)
    phoff, shoff, phentsize, phnum = fields[4], fields[5], fields[8], fields[9]
    segment = "<IIQQQQQQ" if wide else "<IIIIIIII"
    ends = []
    for i in range(phnum):
        entry = struct.unpack_from(segment, data, phoff + i * phentsize)
        offset, filesz = (entry[2], entry[5]) if wide else (entry[1], entry[4])
        ends.append(offset + filesz)
    return ends, phoff, phoff + phnum * phentsize, shoff


def elf32_with_segment_beyond_end():
    """A 32-bit ELF header and one program header whose segment runs 4096 bytes into an 84-byte
    file."""
    ident = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9)
    header = ident + struct.pack("<HHIIIIIHHHHHH", 3, 3, 1, 0, 52, 0, 0, 52, 32, 1, 0, 0, 0)
    return header + struct.pack("<IIIIIIII", 1, 0, 0, 0, 4096, 4096, 5, 0x1000)


def damaged_modules(module, directory):
    """(file, text the refusal must hold) for copies of the module cut short, and other files."""
    data = Path(module).read_bytes()
    ends, phoff, phend, shoff = elf_layout(data)
    files = [
        # The first half of what the segments span: the loader would fault on the rest.
        ("half.so", data[: max(ends) // 2], "shorter than its ELF header declares: segment "),
        ("table.so", data[: phoff + 8], "the program header table ends at byte"),
        ("header.so", data[:40], "the ELF header ends at byte 64"),
        # Every segment whole, the section header table gone.
        ("sections.so", data[: max(ends)], "the section header table ends at byte"),
        ("elf32.so", elf32_with_segment_beyond_end(), "segment 0 ends at byte 4096"),
        ("text.so", b"not a module\n", "file too short"),
        ("notelf.so", b"not a module, but longer than an ELF header would be: " * 4,
         "invalid ELF header"),
    ]
    # Cut at every boundary the headers declare, on either side of it: each copy is refused.
    cuts = {0, 1, 4, 16, 63, 64, phoff, phend - 1, phend, shoff, len(data) - 1}
    cuts |= {end + d for end in ends for d in (-1, 0, 1)}
    files += [(f"cut{n}.so", data[:n], "cannot load") for n in sorted(cuts) if n < len(data)]
    cases = []
    for name, content, text in files:
        path = Path(directory) / name
        path.write_bytes(content)
        cases.append((["--module", str(path)], 1, f"cannot load {path}: "))
        cases.append((["--module", str(path)], 1, text))
    return cases


def other_files(directory):
    """Paths that are no module: a FIFO (which blocks whoever opens it to read), a folder and a
    sparse file of 40 GiB."""
    fifo, folder, sparse = (Path(directory) / name for name in ("fifo.so", "folder.so", "sparse.so"))
    os.mkfifo(fifo)
    folder.mkdir()
    with open(sparse, "wb") as f:
        f.truncate(40 << 30)
    return [(["--module", str(fifo)], 1, f"cannot load {fifo}: the file is a FIFO, not a regular"),
            (["--module", str(folder)], 1, "the file is a directory, not a regular file"),
            (["--module", str(sparse)], 1, f"cannot load {sparse}: "),
            (["--module", str(sparse)], 1, "invalid ELF header")]


def padded_module(tool, module, directory):
    """A module followed by a hole of 2 TiB loads and lists as the module does."""
    padded = Path(directory) / "padded.so"
    padded.write_bytes(Path(module).read_bytes())
    with open(padded, "ab") as f:
        f.truncate(2 << 40)
    ours, theirs = (run_tool(tool, ["--module", str(m)]) for m in (padded, module))
    if ours.returncode != 0 or ours.stderr or ours.stdout != theirs.stdout:
        return [f"the padded module: status {ours.returncode}, stderr {ours.stderr!r}, "
                f"{'the same' if ours.stdout == theirs.stdout else 'another'} listing"]
    return []


def refusals(tool, clash, module, throwing):
    problems = []
    usage = [(a, 2, text) for a, text in USAGE_CASES] + [(a, 2, USAGE) for a, _ in USAGE_CASES]
    with tempfile.TemporaryDirectory() as directory:
        cases = CASES + usage + damaged_modules(module, directory) + other_files(directory)
        for arguments, status, text, *output in cases:
            arguments = [a.replace("{clash}", clash).replace("{module}", module)
                         .replace("{throwing}", throwing) for a in arguments]
            run = run_tool(tool, arguments, *output)
            if run.returncode != status or text not in run.stderr or run.stdout:
                problems.append(f"{arguments}: status {run.returncode}, stderr {run.stderr!r}, "
                                f"stdout {run.stdout[:80]!r}, expected {status} and {text!r}")
        problems += padded_module(tool, module, directory)
    return problems


# The listing -------------------------------------------------------------------------------------

HEADER = re.compile(r"^(?:library|schema (?P<file>\S+) \(version (?P<version>[^)]*)\)), "
                    r"namespace (?P<uri>\S+)(?:, prefix (?P<prefix>\S+))?: (?P<counts>.*)$")
ROW = re.compile(r"^ +(?P<id>\d+) (?P<name>\S+) +(?P<xml>\S+) +(?P<dep>\(deprecated\) )?"
                 r"(?P<fields>\d+) fields?$")
TOTAL = re.compile(r"^total: .* from the module; .* from the library$")
PLURAL_ONE = re.compile(r"\b1 (schemas|classes|enumerations|fields|bytes)\b")


def counted(text, one, many):
    """The number before one/many in a text of counts, checking the noun agrees with it."""
    m = re.search(rf"\b(\d+) ({one}|{many})\b", text)
    if m is None:
        return None
    n = int(m.group(1))
    return n if (m.group(2) == one) == (n == 1) else f"{n} {m.group(2)}"


def parse_listing(text):
    groups, total, problems = [], None, []
    for line in text.splitlines():
        if (m := HEADER.match(line)):
            counts = m.group("counts")
            groups.append({
                "library": line.startswith("library"),
                "file": m.group("file"), "version": m.group("version"),
                "uri": m.group("uri"), "prefix": m.group("prefix") or "",
                "classes": counted(counts, "class", "classes"),
                "enumerations": counted(counts, "enumeration", "enumerations"),
                "fields": counted(counts, "field", "fields"),
                "rows": [],
            })
        elif (m := ROW.match(line)) and groups and total is None:
            groups[-1]["rows"].append((int(m.group("id")), m.group("name"), m.group("xml"),
                                       bool(m.group("dep")), int(m.group("fields"))))
        elif TOTAL.match(line) and total is None:
            total = line
        else:
            problems.append(f"unexpected line {line!r}")
    if PLURAL_ONE.search(text):
        problems.append(f"a plural after 1: {PLURAL_ONE.search(text).group(0)!r}")
    return groups, total, problems


def expected_schemas(base_uri, descriptions):
    schemas = []
    for path in descriptions:
        d = tomllib.loads(Path(path).read_text())
        s = d["schema"]
        classes = {c["name"]: c for c in d.get("class", [])}
        version, file = s["version"].rsplit(" ", 1)
        rows = [(name, classes[name]["xml_type"], bool(classes[name].get("deprecated")),
                 len(classes[name].get("fields", []))) for name in s["link_order"]]
        schemas.append({
            "library": False, "file": file, "version": version,
            "uri": base_uri + s["path"], "prefix": s["prefix"],
            "classes": len(rows),
            # Every enumeration of the shipped schemas is registered by a field of its schema.
            "enumerations": len(d.get("enum", [])),
            "fields": sum(r[3] for r in rows),
            "rows": rows,
        })
    return schemas


def check_columns(listing):
    """Every row's name and XML type start in the same columns, each column one wider than its
    longest entry."""
    rows = [line.split() for line in listing.splitlines() if ROW.match(line)]
    widths = [max(len(row[1]) for row in rows) + 1, max(len(row[2]) for row in rows) + 1]
    problems = []
    for line, row in zip((l for l in listing.splitlines() if ROW.match(l)), rows):
        name = line.index(row[1], 8)
        xml = name + widths[0]
        if name != 8 or line[xml:xml + len(row[2])] != row[2] or \
                line[xml + widths[1]:xml + widths[1] + len(row[3])] != row[3]:
            problems.append(f"a row out of its columns: {line!r}")
    return problems


def check_listing(listing, expected):
    groups, total, problems = parse_listing(listing)
    problems += check_columns(listing)
    ids = [row[0] for g in groups for row in g["rows"]]
    if ids != sorted(set(ids)):
        problems.append("the classes are not listed in registration order")
    library = [g for g in groups if g["library"]]
    if not library or groups[: len(library)] != library:
        problems.append("the library's classes are not listed first")
    schemas = groups[len(library):]
    for g in groups:
        if g["classes"] != len(g["rows"]) or g["fields"] != sum(r[4] for r in g["rows"]):
            problems.append(f"{g['uri']}: counts {g['classes']} classes, {g['fields']} fields "
                            f"for {len(g['rows'])} rows")
    keys = ["file", "version", "uri", "prefix", "classes", "enumerations", "fields"]
    if len(schemas) != len(expected):
        problems.append(f"{len(schemas)} schemas listed, {len(expected)} described")
    for g, e in zip(schemas, expected):
        listed = {k: g[k] for k in keys}
        described = {k: e[k] for k in keys}
        if listed != described:
            problems.append(f"schema listed as {listed}, described as {described}")
        if [r[1:] for r in g["rows"]] != e["rows"]:
            problems.append(f"{e['file']}: rows {g['rows']}, described {e['rows']}")
    lib_classes = sum(len(g["rows"]) for g in library)
    lib_fields = sum(r[4] for g in library for r in g["rows"])
    noun = lambda n, one, many: f"{n} {one if n == 1 else many}"
    want = (f"total: {noun(len(expected), 'schema', 'schemas')}, "
            f"{noun(sum(e['classes'] for e in expected), 'class', 'classes')}, "
            f"{noun(sum(e['enumerations'] for e in expected), 'enumeration', 'enumerations')}, "
            f"{noun(sum(e['fields'] for e in expected), 'field', 'fields')} from the module; "
            f"{noun(lib_classes, 'class', 'classes')}, {noun(lib_fields, 'field', 'fields')} "
            f"from the library")
    if total != want:
        problems.append(f"total line {total!r}, expected {want!r}")
    return problems


# --json ------------------------------------------------------------------------------------------

FIELD_KEYS = ["name", "kind", "class", "allowed", "length", "required", "default", "deprecated",
              "kind_name"]


def check_kind_names(lines, constants, base_uri, descriptions):
    enums = {}  # (qualified class, field) -> the enumeration's field-kind id name
    for path in descriptions:
        d = tomllib.loads(Path(path).read_text())
        uri = base_uri + d["schema"]["path"]
        for c in d.get("class", []):
            for f in c.get("fields", []):
                if f["kind"] == "enum":
                    enums[(f"{uri}:{c['name']}", f["name"])] = \
                        "kovraFieldEnum" + f["enum"].split("::")[-1][1:]
    problems, checked = [], 0
    for line in lines:
        cls = json.loads(line)
        for f in cls["fields"]:
            where = f"{cls['qualified']} field {f['name']}"
            if list(f) != FIELD_KEYS:
                problems.append(f"{where}: keys {list(f)}")
                continue
            want = constants.get(f["kind"]) or enums.get((cls["qualified"], f["name"]))
            if f["kind_name"] != want:
                problems.append(f"{where}: kind {f['kind']} named {f['kind_name']!r}, "
                                f"expected {want!r}")
            checked += 1
    if not checked:
        problems.append("no field checked")
    return problems


def output(tool, module, single, alias, constants_header, *descriptions):
    header = Path(constants_header).read_text()
    base_uri = re.search(r'#define KOVRA_SCHEMAS_BASE_URI "([^"]*)"', header).group(1)
    constants = {int(code): name for name, code in re.findall(r"X\((kovraField\w+), (\d+)\)", header)}
    problems = []

    def listing(*arguments):
        run = run_tool(tool, list(arguments))
        if run.returncode != 0 or run.stderr:
            problems.append(f"{list(arguments)}: status {run.returncode}, stderr {run.stderr!r}")
        return run.stdout

    help_text = listing("--help")
    if not help_text.startswith("usage: kovra-registry") or f"default: {module})" not in help_text \
            or "only modules you trust" not in help_text:
        problems.append(f"--help does not give the usage, the default module and the warning "
                        f"to load only trusted modules: {help_text!r}")
    if listing("-h") != help_text:
        problems.append("-h and --help differ")

    # The default module is the shipped one; both forms of --module name the same module.
    shipped = listing()
    if listing("--module", module) != shipped:
        problems.append("the default listing is not the shipped module's")
    for form in ([], ["--json"]):
        if listing(*form, f"--module={single}") != listing(*form, "--module", single):
            problems.append(f"--module=PATH and --module PATH differ with {form}")

    # A name without a slash is the file of that name in the current folder.
    with tempfile.TemporaryDirectory() as directory:
        Path(directory, "libcopy.so").write_bytes(Path(single).read_bytes())
        here = run_tool(tool, ["--module", "libcopy.so"], cwd=directory)
        if here.returncode != 0 or here.stdout != listing("--module", single):
            problems.append(f"--module libcopy.so in its folder: status {here.returncode}, "
                            f"stderr {here.stderr!r}")

    problems += check_listing(shipped, expected_schemas(base_uri, descriptions))
    problems += check_kind_names(listing("--json").splitlines(), constants, base_uri, descriptions)

    # One schema, one class, one field, one enumeration: every count in the singular.
    single_listing = listing("--module", single)
    single_toml = Path(__file__).with_name("single.toml")
    problems += check_listing(single_listing, expected_schemas(base_uri, [single_toml]))
    for line in ["schema KOVRASingleTest.xsd (version 6.0), namespace "
                 f"{base_uri}/Schemas/KOVRASingleTest, prefix kovra_single: 1 class, "
                 "1 enumeration, 1 field",
                 "total: 1 schema, 1 class, 1 enumeration, 1 field from the module; "]:
        if not any(l.startswith(line) for l in single_listing.splitlines()):
            problems.append(f"no line {line!r} in {single_listing[-400:]!r}")
    problems += check_kind_names(listing("--json", "--module", single).splitlines(), constants,
                                 base_uri, [single_toml])

    # A deprecated alias first in its schema, after a schema of the same namespace: listed and
    # counted under its own schema.
    alias_tomls = [Path(__file__).with_name(f"alias_{n}.toml") for n in ("one", "two")]
    problems += check_listing(listing("--module", alias), expected_schemas(base_uri, alias_tomls))
    return problems


def main(mode, *arguments):
    problems = {"refusals": refusals, "output": output}[mode](*arguments)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
