#!/usr/bin/env python3
"""Builds the parameter description assets from ArduPilot's own parameter documentation.

    python3 tools/param_meta/build_param_meta.py <folder with copter|plane|rover.pdef.json.gz> [assets/param_meta]

Writes ardupilot_copter.json.gz, ardupilot_plane.json.gz, ardupilot_rover.json.gz (one object
with "firmware" and "parameters", the format the application reads) and
param_translations_zh_TW.json.gz ({"strings": {English: Chinese}}) from the Chinese texts in
translations_zh_TW.json beside this script, which are keyed by parameter name so they are
written once for every vehicle. Only the standard library is used, and the output is
byte-for-byte reproducible (sorted input, gzip without a time stamp).
"""

import gzip
import io
import json
import re
import sys
from pathlib import Path

VEHICLES = {
    "copter": ("ardupilot_copter.json.gz", "Copter", "ArduCopter"),
    "plane": ("ardupilot_plane.json.gz", "Plane", "ArduPlane"),
    "rover": ("ardupilot_rover.json.gz", "Rover", "Rover"),
}
NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")


def number(text):
    """The documentation's number text as a JSON number, or None."""
    if text is None:
        return None
    text = str(text).strip()
    if not NUMBER.match(text):
        return None
    value = float(text)
    return int(value) if value.is_integer() and abs(value) < 2**53 and "." not in text and "e" not in text.lower() else value


def numbered(mapping):
    """A {code: label} map in numeric order, codes that are not numbers left out."""
    out = []
    for code, label in mapping.items():
        value = number(code)
        if value is not None and str(label).strip():
            out.append((value, str(label).strip()))
    return sorted(out, key=lambda item: item[0])


def entry(name, doc, group):
    meta = {"name": name}
    if group:
        meta["group"] = group
    if doc.get("User"):
        meta["category"] = doc["User"]
    if doc.get("DisplayName"):
        meta["shortDesc"] = doc["DisplayName"].strip()
    if doc.get("Description"):
        meta["longDesc"] = " ".join(doc["Description"].split())
    if doc.get("Units"):
        meta["units"] = doc["Units"].strip()
    limits = doc.get("Range") or {}
    for key, out in (("low", "min"), ("high", "max")):
        value = number(limits.get(key))
        if value is not None:
            meta[out] = value
    increment = number(doc.get("Increment"))
    if increment is not None and increment > 0:
        meta["increment"] = increment
    if doc.get("RebootRequired") == "True":
        meta["rebootRequired"] = True
    if doc.get("ReadOnly") == "True":
        meta["readOnly"] = True
    if isinstance(doc.get("Values"), dict):
        meta["values"] = [{"value": v, "description": d} for v, d in numbered(doc["Values"])]
    if isinstance(doc.get("Bitmask"), dict):
        bits = [(int(v), d) for v, d in numbered(doc["Bitmask"]) if float(v).is_integer() and 0 <= v <= 63]
        meta["bitmask"] = [{"index": v, "description": d} for v, d in bits]
    return meta


def descriptions(pdef, vehicle_group, firmware):
    parameters = []
    for group_key in sorted(pdef):
        group = pdef[group_key]
        if group_key == "json" or not isinstance(group, dict):
            continue
        # The vehicle's own and the script parameters take their group from their names.
        label = None if group_key in ("", vehicle_group) else group_key.rstrip("_")
        for name in sorted(group):
            doc = group[name]
            if isinstance(doc, dict):
                parameters.append(entry(name, doc, label))
    parameters.sort(key=lambda meta: meta["name"])
    return {"firmware": firmware, "parameters": parameters}


def write_gzip(path, value):
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"), sort_keys=False).encode("utf-8")
    buffer = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=buffer, compresslevel=9, mtime=0) as out:
        out.write(text)
    path.write_bytes(buffer.getvalue())


def translations(source, vehicles):
    """English text to Chinese text from the table keyed by parameter name (names may use
    "{n}" for any channel or instance number)."""
    table = json.loads(Path(source).read_text(encoding="utf-8"))
    patterns = [(re.compile("^" + re.escape(key).replace(r"\{n\}", r"(\d+)") + "$"), texts)
                for key, texts in table.get("parameters", {}).items()]
    strings = dict(table.get("strings", {}))
    for metadata in vehicles:
        for meta in metadata["parameters"]:
            for pattern, texts in patterns:
                match = pattern.match(meta["name"])
                if not match:
                    continue
                number = match.group(1) if match.groups() else ""
                for key in ("shortDesc", "longDesc"):
                    if key in texts and key in meta:
                        strings.setdefault(meta[key], texts[key].replace("{n}", number))
                for kind in ("values", "bitmask"):
                    labels = texts.get(kind, {})
                    for element in meta.get(kind, []):
                        code = str(element.get("value", element.get("index")))
                        if code in labels:
                            strings.setdefault(element["description"], labels[code])
    return {"strings": dict(sorted(strings.items()))}


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    source = Path(argv[1])
    target = Path(argv[2]) if len(argv) > 2 else Path(__file__).resolve().parents[2] / "assets" / "param_meta"
    target.mkdir(parents=True, exist_ok=True)
    built = []
    for vehicle, (asset, group, firmware) in VEHICLES.items():
        with gzip.open(source / f"{vehicle}.pdef.json.gz", "rt", encoding="utf-8") as f:
            pdef = json.load(f)
        metadata = descriptions(pdef, group, firmware)
        write_gzip(target / asset, metadata)
        built.append(metadata)
        print(f"{asset}: {len(metadata['parameters'])} parameters")
    table = translations(Path(__file__).with_name("translations_zh_TW.json"), built)
    write_gzip(target / "param_translations_zh_TW.json.gz", table)
    print(f"param_translations_zh_TW.json.gz: {len(table['strings'])} texts")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
