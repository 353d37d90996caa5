# Reads a CSV file with Python's csv module (an independent reader) and prints {"header": [...], "rows": [[...]]}
# as JSON; every cell as the text the reader gives.
#   python3 read_csv.py FILE
import csv
import json
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
json.dump({"header": rows[0] if rows else [], "rows": rows[1:]}, sys.stdout)
