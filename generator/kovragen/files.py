"""Writing a writer's outputs into its folder: all or nothing, and without what it no longer lists.

Each changed file goes to a temporary file beside it, and the temporary files are renamed only once
all are written. The folder keeps the list of what was written (MANIFEST); a file of the last list
that the new one leaves out (a schema taken out of the module) is removed, so that no stale header
or source stays in the build tree. Only files of that list are ever removed.
"""

import sys
from pathlib import Path

MANIFEST = ".outputs"


def _listed(out):
    """The files of the last write; a list that is not UTF-8 text (damaged) lists nothing, with a
    warning: it is written anew."""
    try:
        return (out / MANIFEST).read_bytes().decode("utf-8").split("\n")
    except FileNotFoundError:
        return []
    except UnicodeDecodeError:
        print(f"warning: {out / MANIFEST} is damaged (not UTF-8 text); the files it listed are not removed",
              file=sys.stderr)
        return []


def _replace(path, text):
    """Writes the text to the file through a temporary file beside it."""
    temporary = path.with_name(path.name + ".tmp")
    temporary.write_text(text, encoding="utf-8")
    temporary.replace(path)


def _remove(out, relative):
    path = out / relative
    if not path.resolve().is_relative_to(out.resolve()):
        return
    path.unlink(missing_ok=True)
    for folder in path.parents:  # the folders it leaves empty, up to the output folder
        if folder == out or not folder.is_relative_to(out) or any(folder.iterdir()):
            break
        folder.rmdir()


def write(out, files):
    """Writes the changed files of {relative path: text} under out, all or nothing, and removes the
    files of the last write that files no longer holds; raises OSError after taking back what it
    wrote."""
    out = Path(out)
    pending = []
    try:
        for relative, text in files.items():
            path = out / relative
            if path.is_file() and path.read_bytes() == text.encode("utf-8"):  # a damaged file differs
                continue
            path.parent.mkdir(parents=True, exist_ok=True)
            temporary = path.with_name(path.name + ".tmp")
            pending.append((temporary, path))
            temporary.write_text(text, encoding="utf-8")
        for temporary, path in pending:
            if path.is_dir():
                raise IsADirectoryError(f"{path} is a folder")
    except OSError:
        for temporary, _ in pending:
            temporary.unlink(missing_ok=True)
        raise
    for temporary, path in pending:
        temporary.replace(path)
    for relative in _listed(out):
        if relative and relative not in files:
            _remove(out, relative)
    manifest = "".join(f"{relative}\n" for relative in files)
    if not (out / MANIFEST).is_file() or (out / MANIFEST).read_bytes() != manifest.encode("utf-8"):
        _replace(out / MANIFEST, manifest)
