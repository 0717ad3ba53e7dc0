#!/usr/bin/env python3
"""The installed tree as a client sees it.

The cmake program, its generator and make program come from KOVRA_CMAKE, KOVRA_GENERATOR and
KOVRA_MAKE_PROGRAM (default: cmake, Ninja, found by cmake).

    install_test.py install BUILD PREFIX BINDIR LIBDIR INCLUDEDIR
        Installs BUILD into PREFIX.staged, moves it to PREFIX (the tree must not depend on where it
        was installed) and checks it: exactly the two libraries (each as lib.so.6.0, with the
        links lib.so.6, its SONAME, and lib.so), exporting no standard-library name, the tool and
        the package files; every generated header; the installed tool lists what the build
        tree's tool lists, with both libraries loaded from PREFIX by their SONAMEs, and loads the
        module by each of its three names.

    install_test.py consumer PREFIX SOURCE BINARY CXX DIALECT BUILD_TYPE CXXFLAGS LDFLAGS [PRELOAD]
        Configures, builds and runs the client project SOURCE with CXX against PREFIX, in the
        dialect DIALECT (c++17, gnu++17, c++20: -std=DIALECT). PRELOAD: the sanitizer runtime the
        libraries were built with, for a client built without it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

MODULE = "libkovraExtensions.so"
LIBRARY = "libkovraSDK.so"
VERSION = "6.0"
SOVERSION = "6"
TOOL = "kovra-registry"
CMAKE = os.environ.get("KOVRA_CMAKE", "cmake")


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))}: status {done.returncode}\n{done.stdout}"
                 f"{done.stderr}")
    return done


def clean_environment():
    # Nothing from the caller's environment may lead the loader to the build tree.
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    env.pop("LD_PRELOAD", None)
    return env


def install(build, prefix, bindir, libdir, includedir):
    build, prefix = Path(build), Path(prefix)
    staged = prefix.with_name(prefix.name + ".staged")
    for folder in (staged, prefix):
        shutil.rmtree(folder, ignore_errors=True)
    run([CMAKE, "--install", build, "--prefix", staged])
    staged.rename(prefix)

    problems = []
    package = f"{libdir}/cmake/kovraExtensions"
    installed = {str(p.relative_to(prefix)) for p in prefix.rglob("*") if p.is_file()}
    outside_headers = {p for p in installed if not p.startswith(includedir + "/")}
    package_files = {p for p in outside_headers if p.startswith(package + "/")}
    expected = {f"{bindir}/{TOOL}"}
    for name in (MODULE, LIBRARY):
        expected |= {f"{libdir}/{name}{suffix}" for suffix in ("", f".{SOVERSION}", f".{VERSION}")}
        problems += library_links(prefix / libdir, name)
        problems += standard_exports(prefix / libdir / name)
    if outside_headers - package_files != expected:
        problems.append(f"installed besides headers and {package}: "
                        f"{sorted(outside_headers - package_files)}, expected {sorted(expected)}")
    for name in ("kovraExtensionsConfig.cmake", "kovraExtensionsConfigVersion.cmake",
                 "kovraExtensionsTargets.cmake"):
        if f"{package}/{name}" not in package_files:
            problems.append(f"{package}/{name} is not installed")

    generated = build / "kovraExtensions_generated" / "include"
    for header in generated.rglob("*.h"):
        if f"{includedir}/{header.relative_to(generated)}" not in installed:
            problems.append(f"generated header {header.relative_to(generated)} is not installed")

    # The installed tool, run from elsewhere, must load the installed module and library.
    tool = prefix / bindir / TOOL
    env = clean_environment()
    env["LD_DEBUG"] = "libs"
    for arguments in ([], ["--json"]):
        ours = run([tool, *arguments], cwd=prefix.parent, env=env)
        theirs = run([build / "tools" / TOOL, *arguments], cwd=build)
        if ours.stdout != theirs.stdout:
            problems.append(f"installed {TOOL} {' '.join(arguments)}: its output differs from "
                            "the build tree's")
        loaded = [line.split("calling init:", 1)[1].strip()
                  for line in ours.stderr.splitlines() if "calling init:" in line]
        for name in (MODULE, LIBRARY):
            soname = f"{name}.{SOVERSION}"
            paths = [p for p in loaded if os.path.basename(p) == soname]
            if len(paths) != 1 or not Path(paths[0]).resolve().is_relative_to(prefix.resolve()):
                problems.append(f"installed {TOOL} loaded {soname} from {paths}, not from "
                                f"{prefix}")
    # Every name of the module loads it: the file, its SONAME and the name for linking.
    listing = run([tool], cwd=prefix.parent, env=clean_environment()).stdout
    # The default module is a name for the loader's search path, whatever the current folder holds.
    with tempfile.TemporaryDirectory() as elsewhere:
        os.mkfifo(Path(elsewhere, f"{MODULE}.{SOVERSION}"))
        if run([tool], cwd=elsewhere, env=clean_environment()).stdout != listing:
            problems.append(f"installed {TOOL} run beside a file of its module's name: another "
                            "listing")
    for suffix in ("", f".{SOVERSION}", f".{VERSION}"):
        module = prefix / libdir / f"{MODULE}{suffix}"
        if run([tool, "--module", module], env=clean_environment()).stdout != listing:
            problems.append(f"installed {TOOL} --module {module}: another listing")

    for p in problems:
        print(p)
    return 1 if problems else 0


def library_links(libdir, name):
    """lib.so.6 and lib.so are relative links, to lib.so.6.0 and lib.so.6."""
    problems = []
    for link, target in ((f"{name}.{SOVERSION}", f"{name}.{VERSION}"),
                         (name, f"{name}.{SOVERSION}")):
        path = libdir / link
        if not path.is_symlink() or os.readlink(path) != target:
            problems.append(f"{path} is not a link to {target}")
    return problems


def standard_exports(library):
    """The library exports no name of the standard library: only its own interface."""
    names = run(["nm", "-D", "-C", "--defined-only", library]).stdout.splitlines()
    exported = [n for n in names if "std::" in n]
    return [f"{library.name} exports {len(exported)} standard-library names, such as "
            f"{exported[0]!r}"] if exported else []


def consumer(prefix, source, binary, cxx, dialect, build_type, cxxflags, ldflags, preload=None):
    shutil.rmtree(binary, ignore_errors=True)
    standard = dialect.removeprefix("gnu++").removeprefix("c++")
    # The installed headers are read as the project's own (not as system headers), so that a
    # warning in them fails the client's build.
    configure = [CMAKE, "-S", source, "-B", binary,
                 "-G", os.environ.get("KOVRA_GENERATOR", "Ninja"),
                 f"-DCMAKE_CXX_COMPILER={cxx}", f"-DCMAKE_BUILD_TYPE={build_type}",
                 f"-DCMAKE_PREFIX_PATH={prefix}",
                 f"-DCMAKE_CXX_FLAGS={cxxflags} -Wall -Wextra -Werror",
                 f"-DCMAKE_EXE_LINKER_FLAGS={ldflags}", "-DCMAKE_NO_SYSTEM_FROM_IMPORTED=ON",
                 f"-DCMAKE_CXX_STANDARD={standard}",
                 f"-DCMAKE_CXX_EXTENSIONS={'ON' if dialect.startswith('gnu') else 'OFF'}"]
    if os.environ.get("KOVRA_MAKE_PROGRAM"):
        configure.append(f"-DCMAKE_MAKE_PROGRAM={os.environ['KOVRA_MAKE_PROGRAM']}")
    run(configure)
    found = Path(binary, "CMakeCache.txt").read_text()
    package = [line.split("=", 1)[1] for line in found.splitlines()
               if line.startswith("kovraExtensions_DIR:")]
    if not package or not Path(package[0]).resolve().is_relative_to(Path(prefix).resolve()):
        print(f"find_package found kovraExtensions at {package}, not under {prefix}")
        return 1
    built = run([CMAKE, "--build", binary, "--verbose"])
    if f"-std={dialect}" not in built.stdout:
        print(f"the client was not compiled with -std={dialect}")
        return 1
    env = clean_environment()
    if preload:
        env["LD_PRELOAD"] = preload
    done = subprocess.run([Path(binary, "consumer")], capture_output=True, text=True, env=env)
    sys.stdout.write(done.stdout + done.stderr)
    return done.returncode


if __name__ == "__main__":
    step, *arguments = sys.argv[1:]
    sys.exit({"install": install, "consumer": consumer}[step](*arguments))
