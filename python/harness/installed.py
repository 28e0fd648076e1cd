"""What an installed tuner consists of, checked the same way for `cmake --install` and the package."""

import os
import shutil
import subprocess

from . import paths, png

APP_ID = "io.github.lorvanek.ViolinTuner"
PROGRAM_DIR = "lib/violin-tuner"
ICON_SIZES = (48, 64, 128, 256)
DESKTOP_ENTRY = "share/applications/%s.desktop" % APP_ID
METAINFO = "share/metainfo/%s.metainfo.xml" % APP_ID
LAUNCHER = "bin/violin-tuner"
MAN_PAGE = "share/man/man1/violin-tuner.1"


def expected_files(man_page=MAN_PAGE):
    """Every file an install gives, relative to its prefix; the package compresses the manual page."""
    files = [PROGRAM_DIR + "/violin-tuner", LAUNCHER, DESKTOP_ENTRY, METAINFO, man_page,
             "share/icons/hicolor/scalable/apps/violin-tuner.svg"]
    files += [PROGRAM_DIR + "/" + name for name in paths.TONE_FILES]
    files += ["share/icons/hicolor/%dx%d/apps/violin-tuner.png" % (s, s) for s in ICON_SIZES]
    return sorted(files)


def _png_size(path):
    try:
        picture = png.Png(path)
    except ValueError:
        return None
    return picture.width, picture.height


def _desktop_groups(path):
    """The entry's keys by group: "Desktop Entry", then one "Desktop Action NAME" per action."""
    groups = {}
    keys = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("[") and line.endswith("]"):
                keys = groups.setdefault(line[1:-1], {})
            elif keys is not None and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key] = value
    return groups


def layout_problems(prefix):
    """Everything wrong with the tuner's files under prefix, one sentence each; empty when all is well."""
    problems = []
    man_page = MAN_PAGE + ".gz" if os.path.isfile(os.path.join(prefix, MAN_PAGE + ".gz")) else MAN_PAGE
    for entry in expected_files(man_page):
        if not os.path.isfile(os.path.join(prefix, entry)):
            problems.append(entry + " is missing")
    launcher = os.path.join(prefix, LAUNCHER)
    program = os.path.join(prefix, PROGRAM_DIR, "violin-tuner")
    if not os.path.islink(launcher):
        problems.append(LAUNCHER + " is not a link")
    else:
        target = os.readlink(launcher)
        # A relative link keeps working when the whole tree is moved or unpacked elsewhere.
        if os.path.isabs(target):
            problems.append("%s points to the absolute path %s" % (LAUNCHER, target))
        if os.path.realpath(launcher) != os.path.realpath(program):
            problems.append("%s leads to %s, not to the program" % (LAUNCHER, os.path.realpath(launcher)))
    if os.path.isfile(program) and not os.access(program, os.X_OK):
        problems.append("the program is not executable")
    for size in ICON_SIZES:
        icon = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/violin-tuner.png" % (size, size))
        if os.path.isfile(icon) and _png_size(icon) != (size, size):
            problems.append("the %d-pixel icon is %s" % (size, _png_size(icon)))
    entry = os.path.join(prefix, DESKTOP_ENTRY)
    if os.path.isfile(entry):
        groups = _desktop_groups(entry)
        keys = groups.get("Desktop Entry", {})
        if keys.get("Exec") != "violin-tuner":
            problems.append("the desktop entry starts %r, not the launcher on PATH" % keys.get("Exec"))
        for action in filter(None, keys.get("Actions", "").split(";")):
            command = groups.get("Desktop Action " + action, {}).get("Exec", "")
            if command.split(" ")[0] != "violin-tuner":
                problems.append("the desktop action %s starts %r, not the launcher on PATH" % (action, command))
        if keys.get("Icon") != "violin-tuner":
            problems.append("the desktop entry names the icon %r, which is not installed" % keys.get("Icon"))
    metainfo = os.path.join(prefix, METAINFO)
    if os.path.isfile(metainfo):
        import xml.etree.ElementTree as ET
        root = ET.parse(metainfo).getroot()
        if root.findtext("id") != APP_ID:
            problems.append("the metainfo id is %r" % root.findtext("id"))
        if root.findtext("launchable[@type='desktop-id']") != os.path.basename(DESKTOP_ENTRY):
            problems.append("the metainfo launches %r" % root.findtext("launchable[@type='desktop-id']"))
        # What a software centre shows: without any of these the entry is listed badly or not at all.
        for path in ("name", "summary", "description/p", "screenshots/screenshot/image",
                     "content_rating[@type='oars-1.1']", "releases/release[@version]"):
            if root.find(path) is None:
                problems.append("the metainfo has no %s" % path)
    return problems


def validators():
    """The desktop's own checks: (tool, arguments, file relative to the prefix)."""
    return [("desktop-file-validate", [], DESKTOP_ENTRY),
            ("appstreamcli", ["validate", "--no-net"], METAINFO)]


def validate(tool, arguments, path):
    """Runs one validator; returns (passed, its output)."""
    if shutil.which(tool) is None:
        return None, tool + " is not installed"
    done = subprocess.run([tool] + arguments + [path], capture_output=True, text=True, timeout=120)
    output = (done.stdout + done.stderr).strip()
    # desktop-file-validate exits 0 on warnings too; its warnings and errors are what it prints first.
    passed = done.returncode == 0 and not any(
        word in output for word in (": error:", ": warning:"))
    return passed, output
