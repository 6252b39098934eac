// Inside the accessibility library: one node per thing a screen reader sees (a window, a tab,
// a drop-down's item, a list's cell, a menu), each with the ATK object that speaks for it.
// A node reads everything it says from the live window system when asked.
#pragma once

#include "platform/a11y/atk_library.h"
#include "platform/user/readers.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw::a11y {

// The ATK interfaces an object has, beyond AtkObject and AtkComponent.
enum Interfaces : unsigned {
    kAction = 1,
    kSelection = 2,
    kTable = 4,
    kTableCell = 8,
    kWindow = 16,
    kImage = 32,
};

class TableNode;

class Node {
  public:
    virtual ~Node();
    // The ATK object; made on first use, with the interfaces the node has.
    AtkObject* Atk();
    AtkObject* AtkIfMade() const { return atk_; }
    Node* parent = nullptr;

    virtual unsigned InterfacesOf() const { return 0; }
    virtual AtkRole Role() = 0;
    virtual std::u16string Name() { return {}; }
    virtual std::u16string Description() { return {}; }
    // States beyond what the node's window says (see WindowStates).
    virtual void States(AtkStateSet* set) { (void)set; }
    virtual void Relations(AtkRelationSet* set) { (void)set; }
    virtual int ChildCount() { return int(Children().size()); }
    virtual Node* Child(int i) {
        auto c = Children();
        return i >= 0 && i < int(c.size()) ? c[size_t(i)] : nullptr;
    }
    virtual int IndexOf(Node* child) {
        auto c = Children();
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i] == child)
                return int(i);
        return -1;
    }
    virtual std::vector<Node*> Children() { return {}; }
    // Where it lies on the device's screen; empty for nowhere.
    virtual RECT Bounds() { return {}; }
    virtual bool GrabFocus() { return false; }
    // Actions (kAction): their names, and doing one (posted to the queue).
    virtual std::vector<const char*> Actions() { return {}; }
    virtual bool DoAction(int i) {
        (void)i;
        return false;
    }
    // Selection (kSelection), by child index.
    virtual bool Select(int child) {
        (void)child;
        return false;
    }
    virtual std::vector<int> Selected() { return {}; }
    // A cell of a table (kTableCell).
    virtual TableNode* TableOf() { return nullptr; }
    virtual int Row() { return -1; }
    virtual int Column() { return -1; }

  private:
    AtkObject* atk_ = nullptr;
};

// A table's rows and columns (kTable): the cells are made when asked for and forgotten when
// the rows change; the table says it manages them, so no listener walks them all.
class TableNode : public Node {
  public:
    ~TableNode() override;
    unsigned InterfacesOf() const override { return kTable | kSelection; }
    virtual int Rows() = 0;
    virtual int Columns() = 0;
    virtual int HeaderCount() { return 0; } // children before the cells
    virtual Node* Header(int col) {
        (void)col;
        return nullptr;
    }
    virtual std::u16string CellName(int row, int col) = 0;
    virtual RECT CellBounds(int row, int col) = 0;
    virtual void CellStates(int row, int col, AtkStateSet* set) = 0;
    virtual bool ChooseRow(int row) = 0;
    virtual int SelectedRow() = 0;
    // Cells made so far that no longer exist after the rows changed are dropped.
    void Forget();
    Node* Cell(int row, int col);

    int ChildCount() override { return HeaderCount() + Rows() * Columns(); }
    Node* Child(int i) override;
    int IndexOf(Node* child) override;
    bool Select(int child) override;
    std::vector<int> Selected() override;

  private:
    std::map<std::pair<int, int>, std::unique_ptr<Node>> cells_;
};

// The node of a window of the layer, made on first use; null for none, for a window a
// screen reader does not see (the hidden tables, a drop-down's list, a menu's window).
Node* WindowNode(HWND hwnd);
// The node of a window if it was made; the windows a screen reader sees directly under the
// application (visible top-level windows, minus command bars, menus and lists).
Node* MadeNode(HWND hwnd);
std::vector<HWND> TopLevelWindows();
bool Exposed(HWND hwnd);
void ForgetWindow(HWND hwnd); // the window is gone
void ForgetAllWindows();
// The application: the root of everything.
Node* Application();
// States every window's node has: enabled, visible, showing, focusable and focused.
void WindowStates(HWND hwnd, AtkStateSet* set);
// The screen rectangle as the display has it (ATK's coordinate types).
bool ToDisplay(const RECT& device, AtkCoordType type, RECT* out);
// A request that acts runs later, from the queue, as a tap would.
void Later(std::function<void()> action);
// The node that answers for the menu `menu` of a command bar, if made.
Node* MenuNode(HMENU menu);
// The item of a node that has focus inside it (a list's row, a calendar's day, a drop-down's
// lit item, a menu's lit item); null for none.
Node* ActiveDescendant(HWND hwnd);

// A set of states from ATK.
void AddState(AtkStateSet* set, AtkStateType state);

} // namespace tw::a11y
