"""Tree data and command lists: golden bytes written from the layout by
hand, and the refused values."""

import unittest

import ds_tree
from ds_codec import CodecError


def h(text):
    return bytes.fromhex(text.replace(" ", ""))


class TreeDataTest(unittest.TestCase):
    def test_golden(self):
        cases = [
            ("empty version 1", ds_tree.tree_data(1), "00000001 00000000 00000000"),
            ("version 1 set and a leaf under a node",
             ds_tree.tree_data(1, [ds_tree.image_set(7, (190, 191, 0, 0))],
                               [ds_tree.item(1, "North", 1, 0, 7), ds_tree.item(0, "Oslo", 11, 1)]),
             "00000001 00000001 00000002"
             " 0007 000000be 000000bf 00000000 00000000"
             " 01 4e6f72746800 0007 0001 0000"
             " 00 4f736c6f00 0000 000b 0001"),
            ("version 2 set with its menu, id 0xffff",
             ds_tree.tree_data(2, [ds_tree.image_set(1, (0, 0, 0, 0), 195)],
                               [ds_tree.item(2, "", -1, 11, 1)]),
             "00000002 00000001 00000001"
             " 0001 00000000 00000000 00000000 00000000 000000c3"
             " 02 00 0001 ffff 000b"),
            ("lying counts", ds_tree.tree_data(1, item_count=-1, set_count=0x7fffffff),
             "00000001 7fffffff ffffffff"),
        ]
        for what, data, expected in cases:
            with self.subTest(what):
                self.assertEqual(data, h(expected))

    def test_refused(self):
        cases = [
            ("id beyond 16 bits", lambda: ds_tree.tree_data(1, items=[ds_tree.item(0, "a", 0x10000)])),
            ("NUL inside a text", lambda: ds_tree.tree_data(1, items=[ds_tree.item(0, "a\0b", 1)])),
            ("three images", lambda: ds_tree.tree_data(1, [{"id": 1, "images": [1, 2, 3]}])),
            ("type beyond a byte", lambda: ds_tree.tree_data(1, items=[ds_tree.item(256, "a", 1)])),
            ("text above U+00FF", lambda: ds_tree.tree_data(1, items=[ds_tree.item(0, "\u20ac", 1)])),
        ]
        for what, call in cases:
            with self.subTest(what):
                self.assertRaises(CodecError, call)


class CommandListTest(unittest.TestCase):
    def test_values(self):
        self.assertEqual(ds_tree.command_list([(11, ds_tree.DELETE), (0xFFFF, ds_tree.EXPAND)]),
                         [11, 3, 0xFFFF, 1])
        self.assertEqual(ds_tree.command_list([(0xFFFFFFFF, 2)]), [-1, 2])
        self.assertRaises(CodecError, ds_tree.command_list, [(1 << 32, 1)])

    def test_select_record(self):
        self.assertEqual(ds_tree.select_record(h("ffffffff 00000001 00000003")), (-1, 1, 3))
        self.assertRaises(CodecError, ds_tree.select_record, b"\0" * 11)


if __name__ == "__main__":
    unittest.main()
