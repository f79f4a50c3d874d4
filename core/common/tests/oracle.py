"""Reads message samples with an independent protobuf implementation and writes them back.

Usage: oracle.py <protoc> <proto dir> <sample dir>. Each sample is <n>.bin with its type name in
<n>.type; the answer <n>.out holds the bytes the independent reader writes after reading it.
"""
import importlib
import pathlib
import subprocess
import sys
import tempfile

protoc, proto_dir, sample_dir = sys.argv[1:4]
with tempfile.TemporaryDirectory() as out:
    subprocess.run([protoc, f"--proto_path={proto_dir}", f"--python_out={out}", "gitclient.proto"], check=True)
    sys.path.insert(0, out)
    pb = importlib.import_module("gitclient_pb2")
    for sample in sorted(pathlib.Path(sample_dir).glob("*.bin")):
        type_name = sample.with_suffix(".type").read_text().strip()
        msg = getattr(pb, type_name)()
        msg.ParseFromString(sample.read_bytes())
        msg.DiscardUnknownFields()
        sample.with_suffix(".out").write_bytes(msg.SerializeToString(deterministic=True))
        sample.with_suffix(".txt").write_text(str(msg))
