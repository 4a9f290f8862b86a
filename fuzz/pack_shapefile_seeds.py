#!/usr/bin/python3
"""Packs the shapefile fixtures of the tests as seeds of fuzz_shapefile
(the input layout is described at the top of fuzz_shapefile.cpp). Run by
hand once, from anywhere:

    /usr/bin/python3 fuzz/pack_shapefile_seeds.py
"""
import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent
fixtures = here.parent / "tests" / "fixtures" / "shapefile"
seeds = here / "seeds" / "shapefile"
seeds.mkdir(parents=True, exist_ok=True)
for shp in sorted(fixtures.glob("*.shp")):
    if shp.stat().st_size > 20000:
        continue  # the counties: too large a seed to mutate quickly
    parts = [shp.with_suffix(ext).read_bytes() for ext in (".shp", ".shx", ".dbf")]
    cpg = shp.with_suffix(".cpg")
    packed = struct.pack("<3I", *(len(p) for p in parts)) + b"".join(parts)
    if cpg.exists():
        packed += cpg.read_bytes()
    (seeds / (shp.stem + ".bin")).write_bytes(packed)
