#!/usr/bin/env python3
"""Writes the man page of ruvo-smeta-cli from its --help text (stdin)."""
import re
import sys


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text)


def main():
    version = sys.argv[1] if len(sys.argv) > 1 else ""
    lines = sys.stdin.read().splitlines()
    out = [
        '.TH RUVO-SMETA-CLI 1 "" "ruvo-smeta %s" "User Commands"' % version,
        ".SH NAME",
        "ruvo-smeta-cli \\- " + roff(lines[0].split(" - ", 1)[1] if lines and " - " in lines[0] else ""),
        ".SH SYNOPSIS",
    ]
    i = 0
    # Skip the title line; the usage lines become the synopsis.
    while i < len(lines) and not lines[i].startswith("Usage:"):
        i += 1
    while i < len(lines) and lines[i].strip():
        usage = lines[i].replace("Usage:", "").strip()
        out += [".B " + roff(usage.split(" ", 1)[0]), roff(usage.split(" ", 1)[1]) if " " in usage else "", ".br"]
        i += 1
    out.append(".SH DESCRIPTION")
    paragraph = []
    while i < len(lines) and not lines[i].startswith("Commands:"):
        if lines[i].strip():
            paragraph.append(roff(lines[i].strip()))
        elif paragraph:
            out += paragraph + [".PP"]
            paragraph = []
        i += 1
    out += paragraph
    out.append(".SH COMMANDS")
    i += 1
    while i < len(lines):
        line = lines[i]
        if line.startswith("  ") and not line.startswith("    "):
            # "  name ARGS      description" or the description on the next line.
            parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
            out += [".TP", ".B " + roff(parts[0])]
            if len(parts) > 1:
                out.append(roff(parts[1]))
        elif line.strip():
            out.append(roff(line.strip()))
        i += 1
    out += [
        ".SH FILES",
        "The working folder holds the settings store and the databases (folder Sp),",
        "the document templates (Sh) and the estimates (Sm).",
        "",
    ]
    sys.stdout.write("\n".join(line for line in out if line is not None))


main()
