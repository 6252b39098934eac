// The ATK side of the nodes: one GObject type per set of interfaces, whose methods ask the
// node behind the object. Types are registered through the loaded library's entry points
// (atk_library.h), so nothing here links against GLib or ATK.
#include "platform/a11y/nodes.h"

#include <cstring>

namespace tw::a11y {
namespace {

// The instance layout of every registered type: the AtkObject comes first, so a pointer to either
// one is a pointer to both. node is set by Node::Atk and cleared by ~Node, so every method below
// must allow for it being null.
struct TwObject {
    AtkObject parent;
    Node* node;
};
struct TwObjectClass {
    AtkObjectClass parent;
};

// Every callback starts here. A null object and an object whose node has gone both give nullptr,
// and the callback then answers empty: nullptr, 0, -1 or FALSE.
Node* NodeOf(gpointer object) {
    return object ? reinterpret_cast<TwObject*>(object)->node : nullptr;
}

// ATK hands out the texts it is given and never frees them: each object keeps its latest.
struct Texts {
    std::string name, description;
    std::vector<std::string> actions;
};
// Allocated once and never freed, so the map stays usable however late a Node is destroyed.
// Entries are keyed by node and erased in ~Node.
std::map<Node*, Texts>& TextsOf() {
    static auto* m = new std::map<Node*, Texts>;
    return *m;
}
// The returned pointer points into the slot. It stays valid until the next call for the same node
// and field overwrites it, or until the node's entry is erased.
const char* Keep(std::string* slot, const std::u16string& text) {
    *slot = NarrowUtf8(text.c_str());
    return slot->c_str();
}

// ---- AtkObject -----------------------------------------------------------------------

const gchar* GetName(AtkObject* o) {
    Node* n = NodeOf(o);
    // operator[] makes the node's Texts entry on its first question.
    return n ? Keep(&TextsOf()[n].name, n->Name()) : nullptr;
}
const gchar* GetDescription(AtkObject* o) {
    Node* n = NodeOf(o);
    return n ? Keep(&TextsOf()[n].description, n->Description()) : nullptr;
}
AtkObject* GetParent(AtkObject* o) {
    Node* n = NodeOf(o);
    // The parent's ATK object is made on demand. A node without a parent, such as the root,
    // answers nullptr.
    return n && n->parent ? n->parent->Atk() : nullptr;
}
gint GetNChildren(AtkObject* o) {
    Node* n = NodeOf(o);
    return n ? n->ChildCount() : 0;
}
AtkObject* RefChild(AtkObject* o, gint i) {
    Node* n = NodeOf(o);
    Node* c = n ? n->Child(i) : nullptr;
    // ref_child hands the caller a reference of its own, hence the g_object_ref; GetParent adds
    // none. The parentheses stop a function-like macro of that name from expanding here.
    return c ? static_cast<AtkObject*>((Lib().g_object_ref)(c->Atk())) : nullptr;
}
gint GetIndexInParent(AtkObject* o) {
    Node* n = NodeOf(o);
    // -1 when there is no parent (or no node).
    return n && n->parent ? n->parent->IndexOf(n) : -1;
}
AtkRole GetRole(AtkObject* o) {
    Node* n = NodeOf(o);
    return n ? n->Role() : ATK_ROLE_INVALID;
}
AtkStateSet* RefStateSet(AtkObject* o) {
    AtkStateSet* set = Lib().atk_state_set_new();
    Node* n = NodeOf(o);
    // An object whose node is gone reports DEFUNCT and nothing else.
    if (!n)
        AddState(set, ATK_STATE_DEFUNCT);
    else
        n->States(set);
    return set;
}
AtkRelationSet* RefRelationSet(AtkObject* o) {
    AtkRelationSet* set = Lib().atk_relation_set_new();
    if (Node* n = NodeOf(o))
        n->Relations(set);
    return set;
}

// Shared by every registered type, whatever interfaces it adds: these override AtkObject's class
// methods.
void ClassInit(gpointer klass, gpointer) {
    auto* c = static_cast<AtkObjectClass*>(klass);
    c->get_name = GetName;
    c->get_description = GetDescription;
    c->get_parent = GetParent;
    c->get_n_children = GetNChildren;
    c->ref_child = RefChild;
    c->get_index_in_parent = GetIndexInParent;
    c->get_role = GetRole;
    c->ref_state_set = RefStateSet;
    c->ref_relation_set = RefRelationSet;
}

// ---- AtkComponent --------------------------------------------------------------------

void GetExtents(AtkComponent* o, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) {
    Node* n = NodeOf(o);
    RECT r{}, out{};
    if (n)
        r = n->Bounds();
    // Only a positive width is checked before placing the rectangle. A missing node, an empty or
    // inverted rectangle, or no display placement makes every output -1. Example: Bounds
    // {10,20,110,60} placed unchanged gives x 10, y 20, w 100, h 40.
    bool ok = n && r.right > r.left && ToDisplay(r, type, &out);
    if (!ok)
        out = RECT{-1, -1, -1, -1};
    // Any output pointer may be null; GetImageSize passes null for x and y.
    if (x)
        *x = ok ? out.left : -1;
    if (y)
        *y = ok ? out.top : -1;
    if (w)
        *w = ok ? out.right - out.left : -1;
    if (h)
        *h = ok ? out.bottom - out.top : -1;
}
gboolean GrabFocus(AtkComponent* o) {
    Node* n = NodeOf(o);
    return n && n->GrabFocus();
}
void ComponentInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkComponentIface*>(iface);
    i->get_extents = GetExtents;
    i->grab_focus = GrabFocus;
}

// ---- AtkAction -----------------------------------------------------------------------

gboolean DoAction(AtkAction* o, gint i) {
    Node* n = NodeOf(o);
    return n && n->DoAction(i);
}
gint GetNActions(AtkAction* o) {
    Node* n = NodeOf(o);
    return n ? gint(n->Actions().size()) : 0;
}
const gchar* GetActionName(AtkAction* o, gint i) {
    Node* n = NodeOf(o);
    if (!n)
        return nullptr;
    auto names = n->Actions();
    // An index outside the list gives nullptr. The same name serves as the localized name.
    return i >= 0 && i < gint(names.size()) ? names[size_t(i)] : nullptr;
}
void ActionInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkActionIface*>(iface);
    i->do_action = DoAction;
    i->get_n_actions = GetNActions;
    i->get_name = GetActionName;
    i->get_localized_name = GetActionName;
}

// ---- AtkSelection --------------------------------------------------------------------

gboolean AddSelection(AtkSelection* o, gint i) {
    Node* n = NodeOf(o);
    return n && n->Select(i);
}
gboolean ClearSelection(AtkSelection*) {
    return FALSE; // one item is always chosen, as a tap leaves it
}
AtkObject* RefSelection(AtkSelection* o, gint i) {
    Node* n = NodeOf(o);
    if (!n)
        return nullptr;
    auto sel = n->Selected();
    if (i < 0 || i >= gint(sel.size()))
        return nullptr;
    // Selected holds child indexes: the i-th of them is turned into its child, with a reference
    // for the caller.
    Node* c = n->Child(sel[size_t(i)]);
    return c ? static_cast<AtkObject*>((Lib().g_object_ref)(c->Atk())) : nullptr;
}
gint GetSelectionCount(AtkSelection* o) {
    Node* n = NodeOf(o);
    return n ? gint(n->Selected().size()) : 0;
}
gboolean IsChildSelected(AtkSelection* o, gint i) {
    Node* n = NodeOf(o);
    if (!n)
        return FALSE;
    // A linear scan of the chosen child indexes.
    for (int s : n->Selected())
        if (s == i)
            return TRUE;
    return FALSE;
}
void SelectionInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkSelectionIface*>(iface);
    i->add_selection = AddSelection;
    i->clear_selection = ClearSelection;
    i->ref_selection = RefSelection;
    i->get_selection_count = GetSelectionCount;
    i->is_child_selected = IsChildSelected;
}

// ---- AtkTable ------------------------------------------------------------------------

TableNode* TableOf(gpointer o) {
    // Nodes that are not a TableNode give null, so every table callback on them answers empty.
    return dynamic_cast<TableNode*>(NodeOf(o));
}
AtkObject* RefAt(AtkTable* o, gint row, gint col) {
    TableNode* t = TableOf(o);
    Node* c = t ? t->Cell(row, col) : nullptr;
    return c ? static_cast<AtkObject*>((Lib().g_object_ref)(c->Atk())) : nullptr;
}
gint GetIndexAt(AtkTable* o, gint row, gint col) {
    TableNode* t = TableOf(o);
    if (!t || row < 0 || col < 0 || row >= t->Rows() || col >= t->Columns())
        return -1;
    // Header children come first in the index order, then the cells row by row. Example: 3 headers
    // and 3 columns put row 1, column 2 at 3 + 1*3 + 2 = 8.
    return t->HeaderCount() + row * t->Columns() + col;
}
gint GetColumnAtIndex(AtkTable* o, gint index) {
    TableNode* t = TableOf(o);
    int cols = t ? t->Columns() : 0;
    index -= t ? t->HeaderCount() : 0;
    // The inverse of GetIndexAt: 8 - 3 = 5 gives column 5 % 3 = 2 (and row 5 / 3 = 1 below). An
    // index that falls among the headers comes out negative and gives -1.
    return t && cols > 0 && index >= 0 ? index % cols : -1;
}
gint GetRowAtIndex(AtkTable* o, gint index) {
    TableNode* t = TableOf(o);
    int cols = t ? t->Columns() : 0;
    index -= t ? t->HeaderCount() : 0;
    return t && cols > 0 && index >= 0 ? index / cols : -1;
}
gint GetNColumns(AtkTable* o) {
    TableNode* t = TableOf(o);
    return t ? t->Columns() : 0;
}
gint GetNRows(AtkTable* o) {
    TableNode* t = TableOf(o);
    return t ? t->Rows() : 0;
}
AtkObject* GetColumnHeader(AtkTable* o, gint col) {
    TableNode* t = TableOf(o);
    Node* h = t ? t->Header(col) : nullptr;
    // A get_ accessor: the header is returned without an added reference.
    return h ? h->Atk() : nullptr;
}
const gchar* GetColumnDescription(AtkTable* o, gint col) {
    TableNode* t = TableOf(o);
    Node* h = t ? t->Header(col) : nullptr;
    // Going through GetName keeps the text in the header node's own Texts slot, so the pointer
    // outlives this call.
    return h ? GetName(h->Atk()) : nullptr;
}
gint GetSelectedRows(AtkTable* o, gint** selected) {
    TableNode* t = TableOf(o);
    // A table has at most one chosen row. Its number goes into a one-element array from g_malloc,
    // which the caller frees.
    int row = t ? t->SelectedRow() : -1;
    if (selected)
        *selected = nullptr;
    if (row < 0)
        return 0;
    if (selected) {
        *selected = static_cast<gint*>(Lib().g_malloc(sizeof(gint)));
        **selected = row;
    }
    return 1;
}
gboolean IsRowSelected(AtkTable* o, gint row) {
    TableNode* t = TableOf(o);
    return t && row >= 0 && t->SelectedRow() == row;
}
// The column is ignored: only whole rows are chosen.
gboolean IsSelected(AtkTable* o, gint row, gint) {
    return IsRowSelected(o, row);
}
gboolean AddRowSelection(AtkTable* o, gint row) {
    TableNode* t = TableOf(o);
    return t && t->ChooseRow(row);
}
void TableInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkTableIface*>(iface);
    i->ref_at = RefAt;
    i->get_index_at = GetIndexAt;
    i->get_column_at_index = GetColumnAtIndex;
    i->get_row_at_index = GetRowAtIndex;
    i->get_n_columns = GetNColumns;
    i->get_n_rows = GetNRows;
    i->get_column_header = GetColumnHeader;
    i->get_column_description = GetColumnDescription;
    i->get_selected_rows = GetSelectedRows;
    i->is_row_selected = IsRowSelected;
    i->is_selected = IsSelected;
    i->add_row_selection = AddRowSelection;
}

// ---- AtkTableCell --------------------------------------------------------------------

gint Span(AtkTableCell*) {
    // Every cell spans exactly one row and one column.
    return 1;
}
gboolean GetPosition(AtkTableCell* o, gint* row, gint* col) {
    Node* n = NodeOf(o);
    // A negative Row means the node is not placed as a cell. row and col are written without a
    // null check.
    if (!n || n->Row() < 0)
        return FALSE;
    *row = n->Row();
    *col = n->Column();
    return TRUE;
}
GPtrArray* GetColumnHeaderCells(AtkTableCell* o) {
    GPtrArray* out = Lib().g_ptr_array_new();
    Node* n = NodeOf(o);
    // The table that holds the cell supplies the header for the cell's column. The header added to
    // the array carries its own reference.
    TableNode* t = n ? n->TableOf() : nullptr;
    if (Node* h = t ? t->Header(n->Column()) : nullptr)
        Lib().g_ptr_array_add(out, (Lib().g_object_ref)(h->Atk()));
    return out;
}
GPtrArray* GetRowHeaderCells(AtkTableCell*) {
    // The tables have no row headers: always an empty array.
    return Lib().g_ptr_array_new();
}
AtkObject* GetTable(AtkTableCell* o) {
    Node* n = NodeOf(o);
    TableNode* t = n ? n->TableOf() : nullptr;
    return t ? static_cast<AtkObject*>((Lib().g_object_ref)(t->Atk())) : nullptr;
}
void TableCellInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkTableCellIface*>(iface);
    i->get_column_span = Span;
    i->get_row_span = Span;
    i->get_position = GetPosition;
    i->get_column_header_cells = GetColumnHeaderCells;
    i->get_row_header_cells = GetRowHeaderCells;
    i->get_table = GetTable;
}

// ---- AtkImage and AtkWindow ----------------------------------------------------------

const gchar* GetImageDescription(AtkImage* o) {
    // The image's description is the node's name. Its size is its extents in window coordinates,
    // or -1 when it cannot be placed.
    return GetName(reinterpret_cast<AtkObject*>(o));
}
void GetImageSize(AtkImage* o, gint* w, gint* h) {
    GetExtents(reinterpret_cast<AtkComponent*>(o), nullptr, nullptr, w, h, ATK_XY_WINDOW);
}
void ImageInit(gpointer iface, gpointer) {
    auto* i = static_cast<AtkImageIface*>(iface);
    i->get_image_description = GetImageDescription;
    i->get_image_size = GetImageSize;
}
void WindowInit(gpointer, gpointer) {} // its signals are all a window has

// ---- Types ---------------------------------------------------------------------------

GType TypeFor(unsigned interfaces) {
    // One GType per interface mask, registered on the first use of that mask; a second
    // registration of the same name would fail. Example: mask 5 is registered as
    // "TarnwickAccessible5".
    static std::map<unsigned, GType> types;
    auto it = types.find(interfaces);
    if (it != types.end())
        return it->second;
    const AtkLibrary& a = Lib();
    GTypeInfo info{};
    info.class_size = sizeof(TwObjectClass);
    info.class_init = ClassInit;
    info.instance_size = sizeof(TwObject);
    std::string name = "TarnwickAccessible" + std::to_string(interfaces);
    GType type =
        a.g_type_register_static(a.atk_object_get_type(), name.c_str(), &info, GTypeFlags(0));
    auto add = [&](GType iface, GInterfaceInitFunc init) {
        GInterfaceInfo ii{init, nullptr, nullptr};
        a.g_type_add_interface_static(type, iface, &ii);
    };
    // Every type gets AtkComponent; the other interfaces follow the mask's bits.
    add(a.atk_component_get_type(), ComponentInit);
    if (interfaces & kAction)
        add(a.atk_action_get_type(), ActionInit);
    if (interfaces & kSelection)
        add(a.atk_selection_get_type(), SelectionInit);
    if (interfaces & kTable)
        add(a.atk_table_get_type(), TableInit);
    if (interfaces & kTableCell)
        add(a.atk_table_cell_get_type(), TableCellInit);
    if (interfaces & kImage)
        add(a.atk_image_get_type(), ImageInit);
    if (interfaces & kWindow)
        add(a.atk_window_get_type(), WindowInit);
    types[interfaces] = type;
    return type;
}

} // namespace

// Made on first use. The type is chosen from InterfacesOf at that moment, so the node's interfaces
// must not change afterwards. The back pointer is set right after g_object_new, and the role is
// written straight into the instance.
AtkObject* Node::Atk() {
    if (!atk_) {
        GType type = TypeFor(InterfacesOf());
        atk_ = static_cast<AtkObject*>(Lib().g_object_new(type, nullptr));
        reinterpret_cast<TwObject*>(atk_)->node = this;
        atk_->role = Role();
    }
    return atk_;
}

Node::~Node() {
    // The texts are erased even when no ATK object was ever made.
    TextsOf().erase(this);
    if (!atk_)
        return;
    // A listener may still hold the object: from now on it says it is gone.
    reinterpret_cast<TwObject*>(atk_)->node = nullptr;
    // Sent after the node pointer is cleared, so anything that asks during the signal is told
    // DEFUNCT.
    Lib().atk_object_notify_state_change(atk_, ATK_STATE_DEFUNCT, TRUE);
    // Drops the node's own reference. The object lives on while a listener holds one.
    Lib().g_object_unref(atk_);
}

// Goes through the loaded table, like every ATK call here.
void AddState(AtkStateSet* set, AtkStateType state) {
    Lib().atk_state_set_add_state(set, state);
}

} // namespace tw::a11y
