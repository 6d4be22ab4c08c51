#!/usr/bin/env python3
"""A later version of a document for the compare benchmark: 1 % of its items touched.

Usage: bench/make_diff_copy.py IN.mld OUT.mld [PERCENT]

Of every hundred items one is touched (the same ones on every run): a quarter get a field
changed, a quarter are moved to another group, a quarter removed, and as many new items as that
are added at random places. The result is what two saves of a large document a day apart look
like to `quild diff`.
"""
import json
import random
import sys
import uuid


def items_of(document):
    for group in document.get("groups", []):
        yield group["items"]
        for child in group.get("children", []):
            yield child["items"]


def main():
    source, target = sys.argv[1], sys.argv[2]
    percent = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    with open(source, encoding="utf-8") as f:
        document = json.load(f)
    rng = random.Random(20261218)
    lists = [items for items in items_of(document) if items]
    places = [(items, i) for items in lists for i in range(len(items))]
    count = max(4, int(len(places) * percent / 100)) // 4
    touched = rng.sample(places, 3 * count)
    changed, moved, removed = touched[:count], touched[count:2 * count], touched[2 * count:]
    for items, i in changed:
        items[i]["content"] = items[i].get("content", "") + "\n（改訂）仕様を見直した。"
    taken = [items[i] for items, i in moved]
    doomed = {id(items[i]) for items, i in moved + removed}
    for items in lists:
        items[:] = [item for item in items if id(item) not in doomed]
    for item in taken:
        target_list = rng.choice(lists)
        target_list.insert(rng.randrange(len(target_list) + 1), item)
    for n in range(count):
        target_list = rng.choice(lists)
        target_list.insert(rng.randrange(len(target_list) + 1),
                           {"rid": str(uuid.UUID(int=rng.getrandbits(128), version=4)),
                            "title": f"追加項目 {n + 1}", "content": "新しい要件。"})
    with open(target, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
