// The entry points of GLib, GObject, ATK and at-spi2-atk's bridge that the accessible
// objects call, found with dlopen when a screen reader first asks, so that a run without
// one never loads them. Only their headers are used at build time: a call that does not go
// through this table fails to link.
#pragma once

#include <atk-bridge.h>
#include <atk/atk.h>

#include <string>

namespace tw::a11y {

// The libraries, by the names their packages give them.
constexpr const char* kGlibLibrary = "libglib-2.0.so.0";
constexpr const char* kGobjectLibrary = "libgobject-2.0.so.0";
constexpr const char* kAtkLibrary = "libatk-1.0.so.0";
constexpr const char* kBridgeLibrary = "libatk-bridge-2.0.so.0";

#define TW_ATK_ENTRY_POINTS(X)                                                                     \
    X(g_free)                                                                                      \
    X(g_malloc)                                                                                    \
    X(g_strdup)                                                                                    \
    X(g_main_context_new)                                                                          \
    X(g_main_context_acquire)                                                                      \
    X(g_main_context_iteration)                                                                    \
    X(g_main_context_prepare)                                                                      \
    X(g_main_context_query)                                                                        \
    X(g_main_context_check)                                                                        \
    X(g_main_context_dispatch)                                                                     \
    X(g_timeout_source_new)                                                                        \
    X(g_source_set_callback)                                                                       \
    X(g_source_attach)                                                                             \
    X(g_source_unref)                                                                              \
    X(g_ptr_array_new)                                                                             \
    X(g_ptr_array_add)                                                                             \
    X(g_type_register_static)                                                                      \
    X(g_type_add_interface_static)                                                                 \
    X(g_type_class_ref)                                                                            \
    X(g_type_class_peek_parent)                                                                    \
    X(g_object_new)                                                                                \
    X(g_object_ref)                                                                                \
    X(g_object_unref)                                                                              \
    X(g_object_notify)                                                                             \
    X(g_signal_emit_by_name)                                                                       \
    X(atk_object_get_type)                                                                         \
    X(atk_util_get_type)                                                                           \
    X(atk_component_get_type)                                                                      \
    X(atk_action_get_type)                                                                         \
    X(atk_selection_get_type)                                                                      \
    X(atk_table_get_type)                                                                          \
    X(atk_table_cell_get_type)                                                                     \
    X(atk_window_get_type)                                                                         \
    X(atk_image_get_type)                                                                          \
    X(atk_state_set_new)                                                                           \
    X(atk_state_set_add_state)                                                                     \
    X(atk_state_set_remove_state)                                                                  \
    X(atk_relation_set_new)                                                                        \
    X(atk_relation_set_add_relation_by_type)                                                       \
    X(atk_object_notify_state_change)

struct AtkLibrary {
#define TW_ATK_SLOT(name) decltype(&::name) name;
    TW_ATK_ENTRY_POINTS(TW_ATK_SLOT)
#undef TW_ATK_SLOT
    decltype(&::atk_bridge_adaptor_init) atk_bridge_adaptor_init;
    decltype(&::atk_bridge_set_event_context) atk_bridge_set_event_context;
};

// The table, loaded on the first call; nullptr when a library or an entry point cannot be
// found, with *why naming which. Every later call gives the same answer. UI thread.
const AtkLibrary* LoadAtk(std::string* why);
// The loaded table, for code that runs only once LoadAtk has succeeded.
const AtkLibrary& Lib();

} // namespace tw::a11y
