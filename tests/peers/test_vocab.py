"""The vocabulary file against the counts and rules of the protocol."""

import unittest

import ds_codec


class VocabularyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.t = ds_codec.Vocabulary().tables

    def test_counts(self):
        counts = {
            "message_types": 43,
            "object_types": 66,
            "attribute_types": 368,
            "event_types": 38,
            "event_masks": 38,
            "signals": 11,
            "graphic_part_types": 13,
            "data_types": 10,
        }
        for table, n in counts.items():
            with self.subTest(table=table):
                self.assertEqual(len(self.t[table]), n)

    def test_row_i_holds_id_i(self):
        for table in ("message_types", "object_types", "attribute_types", "event_masks", "signals", "graphic_part_types", "data_types"):
            for i, row in enumerate(self.t[table]):
                with self.subTest(table=table, row=i):
                    self.assertEqual(row[0], i)
        # The event type table is looked up by row; only row 19 holds another id.
        odd = [(i, row) for i, row in enumerate(self.t["event_types"]) if row[0] != i]
        self.assertEqual(odd, [(19, [8, "DsNprocess"])])

    def test_names_are_unique(self):
        for table in ("message_types", "object_types", "attribute_types", "signals"):
            names = [row[1] for row in self.t[table]]
            with self.subTest(table=table):
                self.assertEqual(len(names), len(set(names)))

    def test_attribute_data_types(self):
        v = ds_codec.Vocabulary()
        used = {}
        for aid, name, dt in self.t["attribute_types"]:
            self.assertIn(dt, v.data_types, name)
            used.setdefault(dt, []).append(name)
        # Void and string arrays occur in no row, argument lists only once.
        self.assertNotIn("void", used)
        self.assertNotIn("string array", used)
        self.assertEqual(used["arg list"], ["DsNargList"])
        self.assertEqual(v.attr_id["DsNargList"], 68)

    def test_event_masks(self):
        masks = self.t["event_masks"]
        for row, (event, bit, name) in enumerate(masks):
            with self.subTest(row=row):
                self.assertEqual(bit == 0, name == "DsNnoEventMask")
                self.assertTrue(bit == 0 or bit & (bit - 1) == 0, "one bit a mask")
        bits = [bit for _, bit, _ in masks if bit]
        self.assertEqual(len(bits), len(set(bits)))
        self.assertNotIn(0x10000, bits)
        self.assertEqual(masks[34][1], 0x20000)
        self.assertEqual([r for r, (_, bit, _) in enumerate(masks) if bit == 0], [0, 13, 15, 18, 19, 36, 37])


if __name__ == "__main__":
    unittest.main()
