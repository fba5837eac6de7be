#!/usr/bin/env python3
"""Writes dm_classes.jsonl: a session that asks every class-definition query.

The names and types of attributes and events come from the peer's own
vocabulary (ds_vocab.json); the class list and the classes asked about are
those of the object class table as specified.  Every reply is expected byte
for byte (the frame encoded by the peer's codec).  Run it again after a
change of the vocabulary: python3 make_dm_classes.py > dm_classes.jsonl
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ds_codec  # noqa: E402

VOCAB = json.load(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ds_vocab.json")))
DATA_TYPES = {name: number for number, name in VOCAB["data_types"]}

# The creatable classes that are not sub-item classes, in table order.
CLASS_LIST = [2, 3, 4, 5, 6, 7, 11, 12, 14, 15, 16, 18, 19, 20, 22, 23, 24, 25, 27, 28, 29, 30,
              31, 32, 33, 34, 35, 38, 39, 41, 42, 43, 44, 45, 46, 48, 49, 50, 51, 52, 53, 54,
              55, 56, 57, 59, 60, 62, 63, 64, 65]


def line(step):
    print(json.dumps(step))


def request(type_, obj, attrs=()):
    line({"op": "send", "frame": {"kind": "request", "type": type_, "process": 1, "object": obj,
                                  "attrs": [list(a) for a in attrs]}})


def reply(type_, attrs):
    frame = {"kind": "reply", "type": type_, "process": 1, "object": 0,
             "attrs": [list(a) for a in attrs]}
    line({"op": "expect_raw", "hex": ds_codec.encode_frame(frame).hex()})


def reply_error(type_):
    frame = {"kind": "reply_error", "type": type_, "process": 1, "object": 0}
    line({"op": "expect_raw", "hex": ds_codec.encode_frame(frame).hex()})


print("# Every class-definition query, each reply expected byte for byte (made by")
print("# make_dm_classes.py from the peer's vocabulary): the class list, two")
print("# classes, two sub-object classes, every attribute and every event, and the")
print("# reply error of an event number at the event count; then CloseServer.")
line({"op": "send_raw", "hex": "4f2e4b2e00"})
line({"op": "expect_raw", "hex": "4f2e4b2e00"})
line({"op": "send", "frame": {"kind": "request", "type": "InitServer", "process": 1, "object": 0,
                              "attrs": [["DsNdata", "706f72745f7365742c352c31302e31003c454e443e2c"]]}})
line({"op": "expect", "kind": "reply", "type": "InitServer", "process": 1, "object": 0})

request("GetObjectClassList", 0)
reply("GetObjectClassList", [("DsNnumObjectClasses", len(CLASS_LIST)),
                             ("DsNobjectClassList", CLASS_LIST)])

# A push button: its attributes with create 0x1, change 0x2 and get 0x4,
# no sub-object classes, the events of its mask 0x20009808.
mask = 0x20009808
events = [i for i, m, _ in VOCAB["event_masks"] if m & mask]
request("GetObjectClass", 12)
reply("GetObjectClass", [
    ("DsNobjectClassName", "DsCpushButton"), ("DsNnumResources", 13),
    ("DsNresourceList", [3, 4, 5, 6, 7, 11, 23, 52, 67, 69, 88, 94, 128]),
    ("DsNresourceAccessList", [7, 7, 7, 7, 4, 7, 7, 7, 4, 3, 5, 7, 7]),
    ("DsNnumSubObjectClasses", 0), ("DsNsubObjectClassList", []),
    ("DsNnumEvents", len(events)), ("DsNeventList", events)])
# An accelerator table: get-only type and parent, one sub-object class.
request("GetObjectClass", 23)
reply("GetObjectClass", [
    ("DsNobjectClassName", "DsCacceleratorTable"), ("DsNnumResources", 2),
    ("DsNresourceList", [7, 67]), ("DsNresourceAccessList", [4, 4]),
    ("DsNnumSubObjectClasses", 1), ("DsNsubObjectClassList", [1]),
    ("DsNnumEvents", 0), ("DsNeventList", [])])

request("GetSubObjectClass", 23, [("DsNsubObjectClass", 1)])
reply("GetSubObjectClass", [
    ("DsNsubObjectClassName", "DsCaccelerator"), ("DsNnumResources", 3),
    ("DsNresourceList", [67, 9, 52]), ("DsNresourceAccessList", [1, 7, 7])])
# A bar menu's separator answers the menu button's attributes.
request("GetSubObjectClass", 6, [("DsNsubObjectClass", 10)])
reply("GetSubObjectClass", [
    ("DsNsubObjectClassName", "unknown subobject type"), ("DsNnumResources", 13),
    ("DsNresourceList", [67, 7, 69, 128, 94, 6, 23, 11, 5, 3, 4, 339, 88]),
    ("DsNresourceAccessList", [4, 4, 3, 7, 7, 7, 7, 7, 7, 7, 7, 7, 5])])

for number, name, data_type in VOCAB["attribute_types"]:
    request("GetResource", number)
    reply("GetResource", [("DsNresourceName", name), ("DsNresourceType", DATA_TYPES[data_type])])

for index, (_, name) in enumerate(VOCAB["event_types"]):
    _, event_mask, mask_name = VOCAB["event_masks"][index]
    request("GetEventClass", index)
    reply("GetEventClass", [("DsNeventName", name), ("DsNeventMask", event_mask),
                            ("DsNeventMaskName", mask_name)])
request("GetEventClass", len(VOCAB["event_types"]))
reply_error("GetEventClass")

line({"op": "sync"})
line({"op": "send", "frame": {"kind": "request", "type": "CloseServer", "process": 1, "object": 0,
                              "attrs": []}})
line({"op": "expect_closed", "timeout": 5})
