// Automation: requests that read windows and controls and act on them as a user would.
// Every reply is {"ok":true,...} or {"ok":false,"error":TEXT}; nothing a client sends can
// do more than the request names.
//
// Index of this file:
//  - Replies and the fields of a request
//  - Describing windows and controls
//  - Keys
//  - Tapping and choosing
//  - Requests: the table of name -> handler
#include "platform/host/host.h"
#include "platform/host/idle_scheduler.h"

#include "platform/user/readers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

using nlohmann::json;
using namespace tw::user;

namespace {

// ---- Replies and the fields of a request ---------------------------------------------

struct BadRequest {
    std::string text;
};

std::string Dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Error(const std::string& text) {
    return Dump(json{{"ok", false}, {"error", text}});
}

const json& Field(const json& req, const char* name) {
    auto it = req.find(name);
    if (it == req.end())
        throw BadRequest{std::string("missing field '") + name + "'"};
    return *it;
}

long long IntField(const json& req, const char* name) {
    const json& v = Field(req, name);
    if (!v.is_number_integer())
        throw BadRequest{std::string("field '") + name + "' must be an integer"};
    return v.get<long long>();
}

int CoordField(const json& v, const char* name) {
    if (!v.is_number_integer())
        throw BadRequest{std::string("field '") + name + "' must hold integers"};
    long long n = v.get<long long>();
    if (n < -100000 || n > 100000)
        throw BadRequest{std::string("field '") + name + "' is out of range"};
    return int(n);
}

std::string StringField(const json& req, const char* name) {
    const json& v = Field(req, name);
    if (!v.is_string())
        throw BadRequest{std::string("field '") + name + "' must be a string"};
    return v.get<std::string>();
}

HWND WindowField(const json& req) {
    const json& v = Field(req, "window");
    if (v.is_number_integer()) {
        long long n = v.get<long long>();
        HWND h = n > 0 && n < (1LL << 30) ? reinterpret_cast<HWND>(uintptr_t(n)) : nullptr;
        if (!h || !IsWindow(h))
            throw BadRequest{"unknown window " + std::to_string(n)};
        return h;
    }
    if (v.is_string()) {
        std::u16string title = WidenUtf8(v.get<std::string>().c_str());
        // The topmost top-level window with that title, of this desktop.
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (WindowText(h) == title)
                return h;
        }
        throw BadRequest{"no window titled '" + v.get<std::string>() + "'"};
    }
    throw BadRequest{"field 'window' must be a handle or a title"};
}

// ---- Describing windows and controls -------------------------------------------------

json Rect(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return json::array({r.left, r.top, r.right - r.left, r.bottom - r.top});
}

std::string Utf8(const std::u16string& s) {
    return NarrowUtf8(s.c_str());
}

json Utf8List(const std::vector<std::u16string>& list) {
    json out = json::array();
    for (const auto& s : list)
        out.push_back(Utf8(s));
    return out;
}

HWND ControlField(HWND window, const json& req) {
    long long id = IntField(req, "id");
    HWND c = id >= 0 && id <= 0xFFFF ? GetDlgItem(window, int(id)) : nullptr;
    if (!c)
        throw BadRequest{"no control " + std::to_string(id) + " in that window"};
    return c;
}

json DescribeControl(HWND c) {
    json j{{"id", ControlId(c)},
           {"class", KindName(c)},
           {"text", Utf8(WindowText(c))},
           {"visible", (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) != 0},
           {"focus", GetFocus() == c},
           {"rect", Rect(c)}};
    switch (KindOf(c)) {
        case ControlKind::ListView: {
            j["columns"] = Utf8List(ColumnCaptions(c));
            j["rows"] = SendMessageW(c, LVM_GETITEMCOUNT, 0, 0);
            j["top"] = SendMessageW(c, LVM_GETTOPINDEX, 0, 0);
            POINT origin{};
            SendMessageW(c, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
            j["left"] = origin.x;
            j["widths"] = ColumnWidths(c);
            break;
        }
        case ControlKind::ComboBox:
            j["items"] = Utf8List(ComboItems(c));
            j["selected"] = SendMessageW(c, CB_GETCURSEL, 0, 0);
            break;
        case ControlKind::Tab:
            j["items"] = Utf8List(TabCaptions(c));
            j["selected"] = SendMessageW(c, TCM_GETCURSEL, 0, 0);
            break;
        case ControlKind::MonthCal: {
            SYSTEMTIME st{};
            if (CalendarSelection(c, &st)) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%02u/%02u/%04u", st.wMonth, st.wDay, st.wYear);
                j["selected"] = buf;
            } else {
                j["selected"] = nullptr;
            }
            break;
        }
        case ControlKind::Static: {
            int id = BitmapId(c);
            if (id)
                j["bitmap"] = id;
            else
                j["bitmap"] = nullptr;
            break;
        }
        default: break;
    }
    return j;
}

// ---- Keys ----------------------------------------------------------------------------

struct KeyName {
    const char* name;
    UINT vk;
};
const KeyName kKeyNames[] = {
    {"tab", VK_TAB},        {"enter", VK_RETURN},  {"escape", VK_ESCAPE}, {"space", VK_SPACE},
    {"up", VK_UP},          {"down", VK_DOWN},     {"left", VK_LEFT},     {"right", VK_RIGHT},
    {"pageup", VK_PRIOR},   {"pagedown", VK_NEXT}, {"home", VK_HOME},     {"end", VK_END},
    {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"shift", VK_SHIFT},   {"ctrl", VK_CONTROL},
    {"alt", VK_MENU},
};

// A key's name: one of the table, f1 to f12, or one letter or digit.
UINT KeyCode(const std::string& name) {
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const KeyName& k : kKeyNames)
        if (n == k.name)
            return k.vk;
    if (n.size() == 1 && ((n[0] >= 'a' && n[0] <= 'z') || (n[0] >= '0' && n[0] <= '9')))
        return UINT(std::toupper(static_cast<unsigned char>(n[0])));
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f' &&
        n.find_first_not_of("0123456789", 1) == std::string::npos) {
        int f = std::stoi(n.substr(1));
        if (f >= 1 && f <= 12)
            return UINT(VK_F1 + f - 1);
    }
    throw BadRequest{"unknown key '" + name + "'"};
}

// The key pressed and released with its modifiers held around it, as the keyboard would.
void PressKey(const json& req) {
    UINT vk = KeyCode(StringField(req, "key"));
    std::vector<UINT> mods;
    if (req.contains("mods")) {
        const json& m = req["mods"];
        if (!m.is_array())
            throw BadRequest{"field 'mods' must be a list of \"shift\", \"ctrl\", \"alt\""};
        for (const json& one : m) {
            std::string name = one.is_string() ? one.get<std::string>() : std::string();
            if (name != "shift" && name != "ctrl" && name != "alt")
                throw BadRequest{"field 'mods' must be a list of \"shift\", \"ctrl\", \"alt\""};
            mods.push_back(KeyCode(name));
        }
    }
    for (UINT m : mods)
        KeyInput(m, TRUE);
    KeyInput(vk, TRUE);
    KeyInput(vk, FALSE);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it)
        KeyInput(*it, FALSE);
}

// ---- Choosing ----------------------------------------------------------------------------

void Choose(HWND window, const json& req) {
    HWND c = ControlField(window, req);
    std::string why = ChooseByTap(c, IntField(req, "index"));
    if (!why.empty())
        throw BadRequest{why};
}

// ---- Requests: the table of name -> handler ------------------------------------------

json Reply(json j) {
    j["ok"] = true;
    return j;
}

// A request that answers later ("idle") takes its reply over and marks it taken.
struct Deferral {
    std::function<void(const std::string&)>& reply;
    bool taken;
};

// Each request reads its fields and returns the fields of its reply ("ok" is added).
json ServeWindows(const json&, Deferral&) {
    json list = json::array();
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        list.push_back(json{{"hwnd", reinterpret_cast<uintptr_t>(h)},
                            {"title", Utf8(WindowText(h))},
                            {"class", KindName(h)},
                            {"visible", (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0},
                            {"foreground", GetForegroundWindow() == h},
                            {"rect", Rect(h)}});
    return json{{"windows", list}};
}

json ServeFind(const json& req, Deferral&) {
    std::u16string title = WidenUtf8(StringField(req, "title").c_str());
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (WindowText(h) == title)
            return json{{"hwnd", reinterpret_cast<uintptr_t>(h)}};
    return json{{"hwnd", nullptr}};
}

json ServeActivate(const json& req, Deferral&) {
    HWND w = WindowField(req);
    ShowWindow(w, SW_SHOW);
    SetForegroundWindow(w);
    return json::object();
}

json ServeControls(const json& req, Deferral&) {
    HWND w = WindowField(req);
    json list = json::array();
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        list.push_back(DescribeControl(c));
    return json{{"controls", list}};
}

json ServeCells(const json& req, Deferral&) {
    HWND w = WindowField(req);
    HWND c = ControlField(w, req);
    if (KindOf(c) != ControlKind::ListView)
        throw BadRequest{"control " + std::to_string(ControlId(c)) + " is no list view"};
    int rows = int(SendMessageW(c, LVM_GETITEMCOUNT, 0, 0));
    int cols = int(SendMessageW(c, LVM_GETCOLUMNCOUNT_TW, 0, 0));
    json list = json::array();
    for (int r = 0; r < rows; ++r) {
        json row = json::array();
        for (int k = 0; k < cols; ++k)
            row.push_back(Utf8(CellText(c, r, k)));
        list.push_back(row);
    }
    return json{{"rows", list}};
}

json ServeTap(const json& req, Deferral&) {
    int x = CoordField(Field(req, "x"), "x"), y = CoordField(Field(req, "y"), "y");
    TapAt(x, y);
    return json::object();
}

// The pointer of a mouse moving there with no button held: off the screen for a point
// outside it (negative numbers allowed).
json ServeHover(const json& req, Deferral&) {
    long long x = IntField(req, "x"), y = IntField(req, "y");
    bool on = x >= 0 && y >= 0 && x < kScreenW && y < kScreenH;
    PointerHover(on ? int(x) : -1, on ? int(y) : -1);
    return json::object();
}

json ServeDrag(const json& req, Deferral&) {
    const json& from = Field(req, "from");
    const json& to = Field(req, "to");
    if (!from.is_array() || from.size() != 2 || !to.is_array() || to.size() != 2)
        throw BadRequest{"fields 'from' and 'to' must be [x, y]"};
    int x0 = CoordField(from[0], "from"), y0 = CoordField(from[1], "from");
    int x1 = CoordField(to[0], "to"), y1 = CoordField(to[1], "to");
    StylusDown(x0, y0);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        StylusMove(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    StylusUp(x1, y1);
    return json::object();
}

json ServeKey(const json& req, Deferral&) {
    PressKey(req);
    return json::object();
}

json ServeText(const json& req, Deferral&) {
    TextInput(WidenUtf8(StringField(req, "text").c_str()).c_str());
    return json::object();
}

json ServeWheel(const json& req, Deferral&) {
    int x = CoordField(Field(req, "x"), "x"), y = CoordField(Field(req, "y"), "y");
    long long notches = IntField(req, "notches");
    if (notches < -100 || notches > 100 || notches == 0)
        throw BadRequest{"field 'notches' must be from -100 to 100, not 0"};
    WheelInput(x, y, int(notches));
    return json::object();
}

json ServeChoose(const json& req, Deferral&) {
    Choose(WindowField(req), req);
    return json::object();
}

json ServeCommand(const json& req, Deferral&) {
    HWND w = WindowField(req);
    long long id = IntField(req, "id");
    if (id < 0 || id > 0xFFFF)
        throw BadRequest{"command ids run from 0 to 65535"};
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    return json::object();
}

json ServeMinimize(const json& req, Deferral&) {
    HWND w = WindowField(req);
    PostMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return json::object();
}

json ServeScreenshot(const json& req, Deferral&) {
    std::string path = StringField(req, "path");
    if (path.empty())
        throw BadRequest{"field 'path' is empty"};
    UpdateScreen();
    Surface* screen = ScreenSurface();
    if (!screen || !SaveSurfacePng(screen, path.c_str()))
        throw BadRequest{"could not write " + path};
    return json::object();
}

json ServeCursor(const json&, Deferral&) {
    bool wait = GetCursor() && GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
    return json{{"cursor", wait ? "wait" : "none"}};
}

json ServeIdle(const json& req, Deferral& later) {
    long long timeout = 10000;
    if (req.contains("timeout_ms")) {
        timeout = IntField(req, "timeout_ms");
        if (timeout < 0)
            throw BadRequest{"field 'timeout_ms' must not be negative"};
    }
    RequestIdle(CurrentClock()->NowMs() + uint64_t(timeout), later.reply);
    later.taken = true;
    return json();
}

struct Request {
    const char* op;
    json (*serve)(const json& req, Deferral& later);
};
const Request kRequests[] = {
    {"windows", ServeWindows},   {"find", ServeFind},         {"activate", ServeActivate},
    {"controls", ServeControls}, {"cells", ServeCells},       {"tap", ServeTap},
    {"drag", ServeDrag},         {"key", ServeKey},           {"hover", ServeHover},
    {"text", ServeText},         {"wheel", ServeWheel},       {"choose", ServeChoose},
    {"command", ServeCommand},   {"minimize", ServeMinimize}, {"screenshot", ServeScreenshot},
    {"cursor", ServeCursor},     {"idle", ServeIdle},
};

std::string Serve(const json& req, std::function<void(const std::string&)>& reply, bool* deferred) {
    if (!req.is_object())
        throw BadRequest{"a request is a JSON object"};
    auto opIt = req.find("op");
    if (opIt == req.end() || !opIt->is_string())
        throw BadRequest{"field 'op' must be a string"};
    std::string op = *opIt;
    for (const Request& r : kRequests) {
        if (op != r.op)
            continue;
        Deferral later{reply, false};
        json fields = r.serve(req, later);
        *deferred = later.taken;
        return later.taken ? std::string() : Dump(Reply(std::move(fields)));
    }
    throw BadRequest{"unknown op '" + op + "'"};
}

} // namespace

void HandleAutomationRequest(const std::string& jsonLine,
                             std::function<void(const std::string&)> reply) {
    std::string out;
    bool deferred = false;
    try {
        json req = json::parse(jsonLine);
        out = Serve(req, reply, &deferred);
    } catch (const BadRequest& e) {
        out = Error(e.text);
    } catch (const json::exception& e) {
        out = Error(std::string("malformed request: ") + e.what());
    } catch (const std::exception& e) {
        out = Error(e.what());
    }
    if (!deferred && reply)
        reply(out);
}
