#!/usr/bin/env python3
"""Reads back the Windows resources of a built program from its .rsrc section:
the version information Explorer shows under Properties, Details, the icon
group and the icons it names, and the manifest's settings.

windows_resources_test.py PROGRAM.exe VERSION FILE_VERSION"""
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def resources(image):
    """{type: {id: bytes}} of the first language of every resource."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        sys.exit("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    (magic,) = struct.unpack_from("<H", image, optional)
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", image, directories + 2 * 8)
    if rsrc_size == 0:
        return {}
    table = []
    for i in range(sections):
        _, vsize, va, raw_size, raw = struct.unpack_from("<8sIIII", image, optional + optional_size + 40 * i)
        table.append((va, max(vsize, raw_size), raw))

    def offset(rva):
        for va, size, raw in table:
            if va <= rva < va + size:
                return rva - va + raw
        sys.exit("an address outside every section: %#x" % rva)

    base = offset(rsrc_rva)

    def entries(at):
        named, ids = struct.unpack_from("<HH", image, base + at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", image, base + at + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, types in entries(0):
        for ident, names in entries(types & 0x7FFFFFFF):
            for _, data in entries(names & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", image, base + data)
                found.setdefault(kind, {}).setdefault(ident, image[offset(rva):offset(rva) + size])
                break
    return found


def version_blocks(data, at=0):
    """One VS_VERSIONINFO node: (key, value bytes, value is text, children)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_at = at + 6
    key_end = key_at
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_at:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if is_text else value_length
    value = data[value_at:value_at + value_bytes]
    children = []
    child = (value_at + value_bytes + 3) & ~3
    while child < end:
        node = version_blocks(data, child)
        children.append(node)
        (child_length,) = struct.unpack_from("<H", data, child)
        if child_length == 0:
            break
        child = (child + child_length + 3) & ~3
    return key, value, is_text, children


def main():
    program, version, file_version = sys.argv[1:4]
    name = program.replace("\\", "/").rsplit("/", 1)[-1]
    with open(program, "rb") as f:
        found = resources(f.read())

    # Version information: the fixed part's numbers and the strings.
    versions = found.get(RT_VERSION, {})
    check(1 in versions, "version information")
    if 1 in versions:
        key, fixed, _, children = version_blocks(versions[1])
        check(key == "VS_VERSION_INFO", "the version block is VS_VERSION_INFO: " + key)
        signature, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", fixed)
        check(signature == 0xFEEF04BD, "VS_FIXEDFILEINFO's signature")
        numbers = ".".join(str(n) for n in (fms >> 16, fms & 0xFFFF, fls >> 16, fls & 0xFFFF))
        check(numbers == file_version, "file version %s, not %s" % (numbers, file_version))
        numbers = ".".join(str(n) for n in (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF))
        check(numbers == file_version, "product version %s, not %s" % (numbers, file_version))
        strings = {}
        for child in children:
            if child[0] == "StringFileInfo":
                for table in child[3]:
                    for k, v, _, _ in table[3]:
                        strings[k] = v.decode("utf-16-le").rstrip("\0")
        expected = {
            "CompanyName": "Quorvane Software",
            "LegalCopyright": "Copyright 2026 Quorvane Software",
            "ProductName": "Fernwick",
            "OriginalFilename": name,
            "FileVersion": file_version,
            "ProductVersion": version,
        }
        for k, v in expected.items():
            check(strings.get(k) == v, "%s is %r, not %r" % (k, strings.get(k), v))
        check(strings.get("FileDescription", "").startswith("Fernwick"),
              "FileDescription names the program: %r" % strings.get("FileDescription"))

    # The icon group, and every icon it names, at the sizes Windows picks from.
    groups = found.get(RT_GROUP_ICON, {})
    check(len(groups) >= 1, "an icon group")
    for group in groups.values():
        reserved, kind, count = struct.unpack_from("<HHH", group)
        check(reserved == 0 and kind == 1 and count > 0, "an icon group of icons")
        sizes = set()
        for i in range(count):
            width, height, _, _, _, _, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            sizes.add(width or 256)
            icon = found.get(RT_ICON, {}).get(ident)
            check(icon is not None and len(icon) == size, "icon %d of the group" % ident)
        for size in (16, 32, 48, 256):
            check(size in sizes, "an icon of %d pixels (the group has %s)" % (size, sorted(sizes)))

    # The manifest, as the loader reads it (resource 1 of a program).
    manifests = found.get(RT_MANIFEST, {})
    check(list(manifests) == [1], "one manifest, resource 1: %s" % list(manifests))
    if 1 in manifests:
        root = ET.fromstring(manifests[1])
        settings = {}
        for element in root.iter():
            tag = element.tag.split("}")[-1]
            settings.setdefault(tag, []).append((element.text or "").strip())
        check(settings.get("dpiAwareness", [""])[0].split(",")[0].strip() == "PerMonitorV2",
              "per-monitor DPI awareness v2: %s" % settings.get("dpiAwareness"))
        check(settings.get("longPathAware") == ["true"], "long-path aware: %s" % settings.get("longPathAware"))
        check(settings.get("activeCodePage") == ["UTF-8"], "UTF-8 code page: %s" % settings.get("activeCodePage"))
        controls = [e for e in root.iter() if e.tag.endswith("assemblyIdentity")
                    and e.get("name") == "Microsoft.Windows.Common-Controls"]
        check(len(controls) == 1 and controls[0].get("version") == "6.0.0.0"
              and controls[0].get("publicKeyToken") == "6595b64144ccf1df",
              "the Common Controls 6 dependency")
        levels = [e.get("level") for e in root.iter() if e.tag.endswith("requestedExecutionLevel")]
        check(levels == ["asInvoker"], "runs as the user who starts it: %s" % levels)

    for failure in failures:
        print("%s: %s" % (name, failure))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
