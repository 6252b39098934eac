"""What a screen reader finds of Tarnwick on the accessibility bus (run by screen_reader.sh).

Every check compares the accessible tree with the automation replies of the same moment, so
the two readers of the window system must agree; keys are real X keys, and the events they
cause are the ones a screen reader hears."""
import json
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

CTL = os.environ["TW_CTL"]
ROLES = {"static": ("label", "image"), "button": ("push button", "panel"),
         "tab": ("page tab list",), "combobox": ("combo box",), "listview": ("table",),
         "monthcal": ("calendar",)}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def ctl(*args):
    r = subprocess.run([CTL, *map(str, args)], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise RuntimeError(f"tarnwick-ctl {' '.join(map(str, args))}: {r.stdout}{r.stderr}")
    out = r.stdout.strip()
    return json.loads(out) if out else None


def idle():
    ctl("idle", 20000)
    pump(0.3)


def pump(seconds):
    """Lets pyatspi take the events that have come."""
    end = time.time() + seconds
    ctx = GLib.MainContext.default()
    while time.time() < end:
        while ctx.iteration(False):
            pass
        time.sleep(0.01)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)
    idle()


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "Tarnwick":
            return a
    return None


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def frame(title):
    a = app()
    for i in range(a.childCount):
        f = a.getChildAtIndex(i)
        if f is not None and f.name == title:
            return f
    return None


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def compare(title, window=None):
    """The frame's controls read as automation reads them: roles, names, states, rows."""
    window = window or title
    f = frame(title)
    check(f is not None, f"{title}: a frame on the bus")
    if f is None:
        return None
    controls = [c for c in ctl("controls", window) if c["visible"]]
    kids = children(f)
    check(kids and kids[0].getRoleName() == "panel", f"{title}: the top bar comes first")
    kids = [k for k in kids[1:] if k.getRoleName() != "menu bar"]
    check(len(kids) == len(controls),
          f"{title}: {len(kids)} accessible controls, {len(controls)} visible ones")
    tables = {}
    for c, k in zip(controls, kids):
        what = f"{title}: control {c['id']} ({c['class']})"
        role = k.getRoleName()
        check(role in ROLES.get(c["class"], ()), f"{what}: role {role}")
        st = states(k)
        check("showing" in st, f"{what}: showing")
        check(("focused" in st) == c["focus"], f"{what}: focused {c['focus']}")
        if c["class"] == "static" and c.get("bitmap") is None and c["id"] not in (1002, 1020):
            check(k.name == c["text"].strip(), f"{what}: name '{k.name}' vs '{c['text']}'")
        if c["class"] == "static" and c.get("bitmap") is not None:
            check(role == "image", f"{what}: a picture is an image")
        if c["class"] == "button" and role == "push button":
            spoken = {"<": "Previous day", ">": "Next day"}.get(c["text"], c["text"])
            check(k.name == spoken, f"{what}: name '{k.name}', shown '{c['text']}'")
        if c["class"] == "combobox":
            sel = c["selected"]
            check(k.name == (c["items"][sel] if sel >= 0 else ""), f"{what}: name '{k.name}'")
            menu = k.getChildAtIndex(0)
            check(menu.childCount == len(c["items"]), f"{what}: {menu.childCount} items")
        if c["class"] == "tab":
            tabs = children(k)
            check([t.name for t in tabs] == [i.strip() for i in c["items"]], f"{what}: tabs")
            check(["selected" in states(t) for t in tabs] ==
                  [i == c["selected"] for i in range(len(tabs))], f"{what}: the selected tab")
        if c["class"] == "listview":
            t = k.queryTable()
            check("manages-descendants" in st or "manages descendants" in st,
                  f"{what}: manages its descendants")
            check(t.nRows == c["rows"] and t.nColumns == len(c["columns"]),
                  f"{what}: {t.nRows} x {t.nColumns} vs {c['rows']} x {len(c['columns'])}")
            tables[c["id"]] = k
    return tables


def cells_agree(title, list_id, acc):
    """Every cell of a list, as automation's cells reply has them; the time it takes."""
    rows = ctl("cells", title, list_id)
    t = acc.queryTable()
    start = time.time()
    got = [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)] for r in range(t.nRows)]
    seconds = time.time() - start
    check(got == rows, f"{title}: cells of list {list_id}")
    return seconds, t.nRows * t.nColumns


# ---- The program joins the bus when the bus says an assistive technology runs ----------
pump(1.5)
check(app() is None, "not on the bus while no assistive technology runs")
subprocess.run(["gdbus", "call", "--session", "-d", "org.a11y.Bus", "-o", "/org/a11y/bus", "-m",
                "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                "<true>"], check=True, stdout=subprocess.DEVNULL)
for _ in range(100):
    if app() is not None:
        break
    pump(0.1)
a = app()
if a is None:
    print("FAIL: the program never joined the bus", file=sys.stderr)
    sys.exit(1)
check(a.getRoleName() == "application", "the root is the application")
check(a.get_toolkit_name() == "Tarnwick", "toolkit name")

# ---- Every tab ------------------------------------------------------------------------------
LISTS = {0: 1005, 1: 1047, 2: 1006, 3: 1007, 4: 1008}
for tab in range(5):
    ctl("choose", "Tarnwick", 1001, tab)
    idle()
    tables = compare("Tarnwick")
    lid = LISTS[tab]
    if tables and lid in tables:
        seconds, n = cells_agree("Tarnwick", lid, tables[lid])
        if tab == 4:
            print(f"FIGURE: a full walk of the Season list, {n} cells, took {seconds:.2f} s")

# The standings title and the date label say what they show, not their placeholders.
ctl("choose", "Tarnwick", 1001, 0)
idle()
labels = [k.name for k in children(frame("Tarnwick")) if k.getRoleName() == "label"]
check(any("NHL Standings" in n for n in labels), f"standings title among {labels}")

# ---- Real keys: the events a screen reader hears ------------------------------------------
heard = []


def listen(event):
    try:
        name = event.source.name
        role = event.source.getRoleName()
    except Exception:  # an object gone meanwhile
        name, role = None, None
    data = event.any_data
    try:
        data = data.name if hasattr(data, "name") else data
    except Exception:
        data = None
    heard.append((event.type, role, name, event.detail1, data))


TYPES = ["object:state-changed:focused", "object:state-changed:selected",
         "object:active-descendant-changed", "object:selection-changed",
         "object:property-change:accessible-name", "object:children-changed", "object:model-changed",
         "window:activate"]
pyatspi.Registry.registerEventListener(listen, *TYPES)
pump(1.0)  # the bridge sends nothing until it knows that someone listens


def heard_since(mark, kind):
    return [h for h in heard[mark:] if h[0].startswith(kind)]


mark = len(heard)
key("ctrl+Tab")  # Standings -> Today
check(any(h[1] == "page tab list" for h in heard_since(mark, "object:selection-changed")),
      f"Ctrl+Tab: the tab list's selection changed ({heard[mark:]})")
check(any(h[2] == "Today" and h[3] == 1 for h in heard_since(mark, "object:state-changed:selected")),
      "Ctrl+Tab: the Today tab is selected")

mark = len(heard)
key("ctrl+Tab", "ctrl+Tab", "ctrl+Tab")  # on to Season
key("Tab")
focus = [h for h in heard_since(mark, "object:state-changed:focused") if h[3] == 1]
check(focus and focus[-1][1] == "table", f"Tab: the Season list has the focus ({focus})")
mark = len(heard)
key("Down")
active = heard_since(mark, "object:active-descendant-changed")
first = ctl("cells", "Tarnwick", 1008)[0][0]
check(active and active[-1][4] == first,
      f"Down: the first row's cell is the active descendant ({active}, '{first}')")
mark = len(heard)
key("Down")
second = ctl("cells", "Tarnwick", 1008)[1][0]
active = heard_since(mark, "object:active-descendant-changed")
check(active and active[-1][4] == second, f"Down again: the second row ({active})")

# A team picked: the Team list rebuilt is one change, not one per row.
ctl("choose", "Tarnwick", 1001, 2)
idle()
mark = len(heard)
ctl("choose", "Tarnwick", 1022, 7)
idle()
changed = [h for h in heard_since(mark, "object:model-changed") if h[1] == "table"]
check(len(changed) == 1, f"a team picked rebuilds the Team list as one change ({changed})")
named = [h for h in heard_since(mark, "object:property-change:accessible-name")
         if h[1] == "combo box"]
check(named, "the team drop-down's name follows the team picked")

# ---- Actions ----------------------------------------------------------------------------------
# A tap on the roster's "Player" header sorts it: so does its action.
ctl("choose", "Tarnwick", 1001, 3)
idle()
roster = compare("Tarnwick")[1007]
player = roster.queryTable().getColumnHeader(1)
check(player.name == "Player", f"the roster's second header is '{player.name}'")
player.queryAction().doAction(0)
idle()
names = [r[1] for r in ctl("cells", "Tarnwick", 1007)]
check(names == sorted(names, key=str.lower) and len(names) > 1,
      f"the header's action sorts the roster by player ({names[:4]}...)")

# Options: a team chosen through the drop-down's items, then Save's action saves it.
ctl("command", "Tarnwick", 40010)
idle()
compare("TWK Options")
opts = frame("TWK Options")
combo = [k for k in children(opts) if k.getRoleName() == "combo box"][0]
combo.getChildAtIndex(0).querySelection().selectChild(5)
idle()
save = [k for k in children(opts) if k.name == "Save"][0]
check("push button" == save.getRoleName(), "Save is a push button")
save.queryAction().doAction(0)
idle()
check(ctl("find", "TWK Options") is None, "Save's action closes Options")
registry = open(os.environ["TW_REGISTRY"], encoding="utf-8").read()
check('"Team"=dword:00000005' in registry, "Save's action stored the team chosen (5)")

# ---- The other dialogs -------------------------------------------------------------------------
for command, title in ((40017, "About Tarnwick"), (40011, "TWK Calendar")):
    ctl("command", "Tarnwick", command)
    idle()
    compare(title)
    f = frame(title)
    check(f is not None and f.getRoleName() == "dialog", f"{title} is a dialog")
    ctl("key", "escape")
    idle()
cal = None
ctl("choose", "Tarnwick", 1001, 1)
idle()
ctl("command", "Tarnwick", 1050)  # the Today tab's calendar button
idle()
for f in children(app()):
    if f.getRoleName() == "dialog" and f.name == "":
        cal = f
check(cal is not None, "the Today tab's calendar is a dialog on the bus")
if cal is not None:
    calendar = [k for k in children(cal) if k.getRoleName() == "calendar"]
    check(len(calendar) == 1, "it holds a calendar")
    if calendar:
        days = calendar[0].getChildAtIndex(2).queryTable()
        names = [days.getAccessibleAt(r, c).name for r in range(days.nRows)
                 for c in range(days.nColumns)]
        check("Thursday, January 15, 2004" in names or any(", 20" in n for n in names),
              f"its days are named with the full date ({[n for n in names if n][:2]})")
ctl("key", "escape")
idle()

# A failed download: the box is an alert whose text is read whole.
ctl("choose", "Tarnwick", 1001, 0)
ctl("command", "Tarnwick", 40024)
box = None
for _ in range(200):
    pump(0.1)
    for f in children(app()):
        if f is not None and f.getRoleName() == "alert":
            box = f
    if box:
        break
check(box is not None, "a failed download's message box is an alert")
if box is not None:
    text = [k.name for k in children(box) if k.getRoleName() == "label"]
    check(box.description and "12029" in box.description,
          f"the alert's text is its description ('{box.description}')")
    check(any("12029" in t for t in text), f"the alert holds the text ({text})")
    ctl("key", "enter")
    idle()

if failures:
    print(f"{len(failures)} checks failed", file=sys.stderr)
    sys.exit(1)
print("the screen reader's view agrees with automation")
