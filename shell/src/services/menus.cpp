/*
 * Keeps menus as trees of shared objects that a page reaches through resource handles, and turns
 * such a tree into the plain menu bar model the backend shows. A command first looks up its object
 * by handle, then reads it or edits it in place. An edit is followed by a rebuild of the whole bar
 * from the installed root, so a changed submenu or item shows without being told which bar holds
 * it. Parents own their children, while the service holds the installed root only weakly. Checks
 * made when children go in keep the trees free of cycles and bounded, which the walks rely on.
 */
#include "services/menus.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"
#include "menu/accelerator.hpp"
#include "menu/menu.hpp"

namespace brivane::services {
namespace {

using nlohmann::json;

enum class Kind { Menu, Submenu, Item, Check, Predefined, Separator };

// Read in both directions: make() turns a page's text into a Kind, and kind_name() turns it back
// for menu|items. A new Kind needs a row here, or pages can neither make it nor see its name.
constexpr std::pair<std::string_view, Kind> kKinds[] = {
    {"menu", Kind::Menu},   {"submenu", Kind::Submenu},       {"item", Kind::Item},
    {"check", Kind::Check}, {"predefined", Kind::Predefined}, {"separator", Kind::Separator},
};

std::string_view kind_name(Kind kind) {
    for (const auto& [name, k] : kKinds)
        if (k == kind) return name;
    // Reached only for a Kind without a row in kKinds.
    return "";
}

// More than any menu a person could use; a bound on what one call can build.
constexpr std::size_t kMaxItems = 1000;
// Deeper than any desktop shows (the menu bar shows two levels).
constexpr std::size_t kMaxNesting = 16;
// The count includes the object being put in, so it may bring at most 9999 others with it. A
// shared submenu counts once.
constexpr std::size_t kMaxObjectsBelow = 10000;

// One node of a menu tree, whatever its kind. The kind decides which fields matter: predefined is
// read for Predefined, checked for Check, children for Menu and Submenu; the others keep their
// defaults. Children are shared pointers, so one submenu may sit in several parents and an edit to
// it shows in each.
struct MenuObject final : Resource {
    Kind kind = Kind::Item;
    std::string id;
    std::string text;
    std::string accelerator;
    bool enabled = true;
    bool checked = false;
    menu::Predefined predefined = menu::Predefined::About;
    std::vector<std::shared_ptr<MenuObject>> children;

    bool holds_items() const { return kind == Kind::Menu || kind == Kind::Submenu; }
    // True for a Menu as well, so menu|set_text rules that kind out separately.
    bool has_text() const { return kind != Kind::Separator && kind != Kind::Predefined; }
    // Why this object cannot go inside `parent`: it is `parent` or holds it,
    // or it nests too deep or holds too many objects to be looked through
    // again at every append. Submenus may be shared, so each object is looked
    // at once: a page that lists one submenu many times over many levels
    // costs a walk of the objects, not of the paths; and a chain of submenus
    // grown from the bottom stops at a few levels instead of costing a walk
    // of the whole chain at every step.
    std::optional<std::string> cannot_go_inside(const MenuObject* parent) const {
        // A breadth-first walk, one level of the tree per round. `seen` starts with this object,
        // which is itself the first level.
        std::vector<const MenuObject*> level{this};
        std::unordered_set<const MenuObject*> seen{this};
        for (std::size_t depth = 0; !level.empty(); ++depth) {
            // Tested before the level is looked at. A chain of 16 objects, this one included, uses
            // depths 0 to 15 and ends with an empty level; a chain of 17 still has an object at
            // depth 16 and is refused.
            if (depth >= kMaxNesting)
                return "submenus nest at most " + std::to_string(kMaxNesting) + " levels deep";
            std::vector<const MenuObject*> below;
            for (const MenuObject* next : level) {
                // Meeting `parent` here means that the insertion would close a loop of shared
                // pointers, which would never be freed and would have no end to walk. The first
                // round covers putting an object into itself.
                if (next == parent) return std::string("a submenu cannot be put inside itself");
                // insert() reports whether the child is new; one already met by another path is
                // not queued again.
                for (const auto& child : next->children)
                    if (seen.insert(child.get()).second) below.push_back(child.get());
            }
            // Tested after each level, so a very wide tree stops the walk early instead of being
            // followed to its end.
            if (seen.size() > kMaxObjectsBelow)
                return "a submenu holds at most " + std::to_string(kMaxObjectsBelow) + " menu objects";
            level = std::move(below);
        }
        return std::nullopt;
    }
};

// The entries a page can ask for by name. make() compares the name with predefined_id() of each,
// so a value left out of this list is refused as unknown.
constexpr menu::Predefined kPredefined[] = {
    menu::Predefined::About, menu::Predefined::Services,    menu::Predefined::Hide,
    menu::Predefined::HideOthers, menu::Predefined::Quit,   menu::Predefined::CloseWindow,
    menu::Predefined::Minimize, menu::Predefined::Undo,     menu::Predefined::Redo,
    menu::Predefined::Cut,      menu::Predefined::Copy,     menu::Predefined::Paste,
    menu::Predefined::SelectAll, menu::Predefined::FullScreen,
};

// Resolves a handle argument to its menu object. An id the table does not give back as a
// MenuObject becomes an error, so callers may dereference a successful result. The shared pointer
// keeps the object alive while the command runs.
Result<std::shared_ptr<MenuObject>> object_arg(const json& args, const char* name, ResourceTable& table) {
    auto rid = id_arg(args, name);
    if (!rid) return fail(rid.error());
    auto object = table.get<MenuObject>(*rid);
    if (!object) return fail("resource id " + std::to_string(*rid) + " is not a menu object");
    return object;
}

// Gives an object already in the table its existing handle, so asking twice for the same child
// yields the same id. A result of 0 from id_of() is taken as "no handle yet", and only then is the
// object added. Children made by from_model() get their handles this way, when a page first asks
// for them.
std::uint32_t handle_of(const std::shared_ptr<MenuObject>& object, ResourceTable& table) {
    if (std::uint32_t id = table.id_of(object.get())) return id;
    return table.add(object);
}

// An empty text passes and means no shortcut. The translated form is used only as a test; what
// gets stored is the text as the page wrote it.
Result<void> check_accelerator(const std::string& accelerator) {
    if (!accelerator.empty() && !menu::toolkit_accelerator(accelerator, menu::CommandKey::Control))
        return fail("not an accelerator: " + accelerator);
    return {};
}

// Builds one object from a command's arguments without children and without a handle; menu|new
// adds both. A missing or unknown kind is an error, and so is a missing or unknown item for a
// predefined entry.
Result<std::shared_ptr<MenuObject>> make(const json& args) {
    auto object = std::make_shared<MenuObject>();
    auto kind = text_arg(args, "kind");
    if (!kind) return fail(kind.error());
    auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                              [&](const auto& k) { return k.first == *kind; });
    if (found == std::end(kKinds)) return fail("unknown menu object kind: " + *kind);
    object->kind = found->second;
    if (object->kind == Kind::Predefined) {
        auto item = text_arg(args, "item");
        if (!item) return fail(item.error());
        auto entry = std::find_if(std::begin(kPredefined), std::end(kPredefined),
                                  [&](menu::Predefined p) { return menu::predefined_id(p) == *item; });
        if (entry == std::end(kPredefined)) return fail("unknown predefined menu entry: " + *item);
        object->predefined = *entry;
    }
    // From here on the arguments are optional, and one of the wrong JSON type is passed over,
    // leaving the default: "enabled": 1 leaves the object enabled. Only an accelerator that is a
    // text but not a valid one makes the call fail.
    if (const json* id = optional_arg(args, "id"); id && id->is_string()) object->id = id->get<std::string>();
    if (const json* text = optional_arg(args, "text"); text && text->is_string())
        object->text = text->get<std::string>();
    if (const json* enabled = optional_arg(args, "enabled"); enabled && enabled->is_boolean())
        object->enabled = enabled->get<bool>();
    if (const json* checked = optional_arg(args, "checked"); checked && checked->is_boolean())
        object->checked = checked->get<bool>();
    if (const json* acc = optional_arg(args, "accelerator"); acc && acc->is_string()) {
        auto valid = check_accelerator(acc->get<std::string>());
        if (!valid) return fail(valid.error());
        object->accelerator = acc->get<std::string>();
    }
    return object;
}

// The children a call names: "items" as a list of handles or one handle.
Result<std::vector<std::shared_ptr<MenuObject>>> children_arg(const json& args, const MenuObject& parent,
                                                              ResourceTable& table) {
    // The list is complete or the call fails: the first bad handle returns before the parent has
    // been touched. The same handle may appear twice and is then put in twice.
    const json* items = optional_arg(args, "items");
    if (!items) return fail("the argument items must name menu objects");
    // A lone handle is wrapped, so 7 is handled just like [7].
    const json list = items->is_array() ? *items : json::array({*items});
    if (list.size() > kMaxItems) return fail("a menu holds at most " + std::to_string(kMaxItems) + " items");
    std::vector<std::shared_ptr<MenuObject>> out;
    for (const json& item : list) {
        // object_arg() reads a handle by argument name, so the bare value is wrapped as {"rid":
        // value} first.
        auto child = object_arg(json{{"rid", item}}, "rid", table);
        if (!child) return fail(child.error());
        if ((*child)->kind == Kind::Menu) return fail("a menu cannot be put inside another menu");
        // Must run before the child is linked in, since this is what keeps the tree free of
        // cycles. For menu|new the parent is brand new and cannot be found below the child, so
        // only the depth and size bounds matter there.
        if (auto why = (*child)->cannot_go_inside(&parent)) return fail(*why);
        out.push_back(*child);
    }
    return out;
}

// The reverse of to_model(): builds the object tree for a ready-made menu bar, with titles and
// labels stored as text. Each object starts enabled, and no Check objects come out, as commands
// become plain items.
std::shared_ptr<MenuObject> from_model(const menu::MenuBar& bar) {
    auto root = std::make_shared<MenuObject>();
    root->kind = Kind::Menu;
    for (const menu::Submenu& sub : bar.submenus) {
        auto s = std::make_shared<MenuObject>();
        s->kind = Kind::Submenu;
        s->text = sub.title;
        for (const menu::Item& item : sub.items) {
            auto o = std::make_shared<MenuObject>();
            o->kind = item.kind == menu::Item::Kind::Command      ? Kind::Item
                      : item.kind == menu::Item::Kind::Predefined ? Kind::Predefined
                                                                  : Kind::Separator;
            o->id = item.id;
            o->text = item.label;
            o->accelerator = item.accelerator;
            o->predefined = item.predefined;
            s->children.push_back(o);
        }
        root->children.push_back(s);
    }
    return root;
}

// The menu bar a menu object stands for. Disabled entries are left out: the
// bar cannot grey an entry, and a disabled entry must not be chosen.
Result<menu::MenuBar> to_model(const MenuObject& root) {
    // Only the root may be a Menu; children_arg() keeps that kind from going in lower down.
    if (root.kind != Kind::Menu) return fail("only a menu can be installed as a menu bar");
    menu::MenuBar bar;
    for (const auto& sub : root.children) {
        // The kind is tested before the enabled flag, so a disabled entry that is not a submenu
        // still makes the whole bar fail.
        if (sub->kind != Kind::Submenu) return fail("a menu bar holds submenus only");
        if (!sub->enabled) continue;
        menu::Submenu out{sub->text, {}};
        for (const auto& o : sub->children) {
            // Here the flag comes first: a disabled submenu at this level is skipped and does not
            // reach the error in the switch below.
            if (!o->enabled) continue;
            menu::Item item;
            switch (o->kind) {
                case Kind::Item:
                // A check item goes into the bar as a plain command. Its tick stays on the object,
                // where menu|is_checked reads it.
                case Kind::Check:
                    item = {menu::Item::Kind::Command, o->id, o->text, o->accelerator, {}};
                    break;
                case Kind::Predefined:
                    item.kind = menu::Item::Kind::Predefined;
                    item.predefined = o->predefined;
                    break;
                case Kind::Separator: item.kind = menu::Item::Kind::Separator; break;
                default: return fail("submenus inside submenus are not shown on this desktop");
            }
            out.items.push_back(std::move(item));
        }
        bar.submenus.push_back(std::move(out));
    }
    return bar;
}

}  // namespace

Result<std::string> Menus::reinstall() {
    // The weak pointer gives null when no menu was installed or when the installed one has since
    // been freed. The backend is then left alone, whatever bar it shows, and the command still
    // answers "null" as a success.
    if (auto shown = std::dynamic_pointer_cast<MenuObject>(installed_.lock())) {
        // The bar is rebuilt whole from the root, even when the changed object lies outside it,
        // because objects do not know their parents.
        auto bar = to_model(*shown);
        if (!bar) return fail(bar.error());
        auto set = backend_.set_application_menu(*bar);
        if (!set) return fail(set.error());
    }
    return std::string("null");
}

void Menus::add_commands(const AddCommand& add) {
    // The helpers below are locals that end with this call, while the commands they enter stay in
    // the table. The stored handlers therefore take `run` and `this` by value and hold no
    // reference to the helpers.
    auto on = [&add](const char* name, Command run) { add(name, Runs::AtOnce, std::move(run)); };
    // A command on the menu object named by "rid".
    using OnObject = std::function<Answer(const std::shared_ptr<MenuObject>&, const ipc::Call&, ResourceTable&)>;
    auto on_object = [&on](const char* name, OnObject run) {
        on(name, [run = std::move(run)](const ipc::Call& call, ResourceTable& table) -> Answer {
            auto object = object_arg(call.args, "rid", table);
            if (!object) return failure(object.error());
            return run(*object, call, table);
        });
    };
    // A change to the menu object named by "rid", shown at once when it is
    // part of the installed menu bar.
    using Change = std::function<Result<void>(MenuObject&, const json& args, ResourceTable&)>;
    auto change = [this, &on_object](const char* name, Change run) {
        on_object(name, [this, run = std::move(run)](const std::shared_ptr<MenuObject>& o,
                                                      const ipc::Call& call, ResourceTable& table) -> Answer {
            // The bar is rebuilt only after a successful edit; a refused one answers with its
            // reason and leaves the shown bar as it was.
            if (auto changed = run(*o, call.args, table); !changed) return failure(changed.error());
            return reinstall();
        });
    };

    on("menu|new", [](const ipc::Call& call, ResourceTable& table) -> Answer {
        const json& args = call.args;
        auto object = make(args);
        if (!object) return failure(object.error());
        // "items" is looked at only when given, so a submenu can start empty and be filled with
        // menu|append. The kind is tested first, so that a plain item cannot gain children.
        if (optional_arg(args, "items")) {
            if (!(*object)->holds_items()) return failure("only menus and submenus hold items");
            auto children = children_arg(args, **object, table);
            if (!children) return failure(children.error());
            (*object)->children = std::move(*children);
        }
        return std::to_string(table.add(*object));
    });
    // Only the root gets a handle here; a page reaches the entries through menu|items or menu|get.
    // Each call builds a fresh tree, so edits to one do not show in another.
    on("menu|default", [](const ipc::Call&, ResourceTable& table) -> Answer {
        return std::to_string(table.add(from_model(menu::application_menu())));
    });
    on("menu|popup", [](const ipc::Call&, ResourceTable&) {
        return failure("pop-up menus are not available on this desktop");
    });
    for (const char* name : {"menu|set_as_windows_menu", "menu|set_as_help_menu"})
        on(name, [](const ipc::Call&, ResourceTable&) {
            return failure("this desktop has no special Window or Help menu");
        });
    on("menu|set_icon", [](const ipc::Call&, ResourceTable&) {
        return failure("menu entries show no icons on this desktop");
    });

    for (const char* name : {"menu|set_as_app_menu", "menu|set_as_window_menu"}) {
        const bool window_menu = std::string_view(name) == "menu|set_as_window_menu";
        on_object(name, [this, window_menu](const std::shared_ptr<MenuObject>& object,
                                            const ipc::Call& call, ResourceTable&) -> Answer {
            // This backend shows one menu bar, in the window "main": the
            // application menu and that window's menu are the same bar.
            if (window_menu) {
                // Without a text in "window" the caller's own window is meant. Naming a different
                // window is refused, so a page can set a window menu only for its own window.
                const json* window = optional_arg(call.args, "window");
                const std::string label = window && window->is_string() ? window->get<std::string>()
                                                                        : call.caller.window_label;
                if (label != call.caller.window_label) return failure("window " + label + " not found");
            }
            auto bar = to_model(*object);
            if (!bar) return failure(bar.error());
            auto set = backend_.set_application_menu(*bar);
            if (!set) return failure(set.error());
            // Remembered only once the backend has taken the bar. After a failed install, later
            // changes still refresh the menu that was installed before.
            installed_ = object;
            return std::string("null");
        });
    }
    on_object("menu|items", [](const std::shared_ptr<MenuObject>& object, const ipc::Call&,
                               ResourceTable& table) -> Answer {
        const MenuObject& o = *object;
        if (!o.holds_items()) return failure("only menus and submenus hold items");
        json list = json::array();
        for (const auto& child : o.children)
            list.push_back({{"rid", handle_of(child, table)},
                            {"kind", std::string(kind_name(child->kind))},
                            {"id", child->id}});
        return json_text(list);
    });
    on_object("menu|get", [](const std::shared_ptr<MenuObject>& object, const ipc::Call& call,
                             ResourceTable& table) -> Answer {
        auto id = text_arg(call.args, "id");
        if (!id) return failure(id.error());
        // Looks at direct children only, not inside submenus. When several share an id the first
        // one wins, and no match answers "null" rather than an error.
        for (const auto& child : object->children)
            if (child->id == *id) return std::to_string(handle_of(child, table));
        return std::string("null");
    });
    on_object("menu|text", [](const std::shared_ptr<MenuObject>& o, const ipc::Call&, ResourceTable&) -> Answer {
        if (o->kind == Kind::Separator) return failure("a separator has no text");
        return json_text_string(o->text);
    });
    on_object("menu|is_enabled", [](const std::shared_ptr<MenuObject>& o, const ipc::Call&, ResourceTable&) -> Answer {
        return std::string(o->enabled ? "true" : "false");
    });
    on_object("menu|is_checked", [](const std::shared_ptr<MenuObject>& o, const ipc::Call&, ResourceTable&) -> Answer {
        if (o->kind != Kind::Check) return failure("only check items are checked");
        return std::string(o->checked ? "true" : "false");
    });

    // Changes.
    for (const char* name : {"menu|append", "menu|prepend", "menu|insert"}) {
        // A view is enough, and may be copied into the stored handler, because it points at a
        // string literal, which lasts as long as the program.
        const std::string_view where(name);
        change(name, [where](MenuObject& o, const json& args, ResourceTable& table) -> Result<void> {
            if (!o.holds_items()) return fail("only menus and submenus hold items");
            auto children = children_arg(args, o, table);
            if (!children) return fail(children.error());
            // children_arg() bounds the new items alone; this bounds them together with those
            // already present. 990 entries plus 10 pass, 990 plus 11 do not.
            if (o.children.size() + children->size() > kMaxItems)
                return fail("a menu holds at most " + std::to_string(kMaxItems) + " items");
            // Append starts at the end and prepend at 0. Insert takes the given position, where
            // the size itself is allowed and means the end: [A, B] with [X, Y] at 1 becomes [A, X,
            // Y, B], keeping the order of the list.
            std::size_t at = where == "menu|append" ? o.children.size() : 0;
            if (where == "menu|insert") {
                auto position = id_arg(args, "position");
                if (!position || *position > o.children.size())
                    return fail("the argument position must be within the menu");
                at = *position;
            }
            o.children.insert(o.children.begin() + static_cast<std::ptrdiff_t>(at), children->begin(),
                              children->end());
            return {};
        });
    }
    change("menu|remove", [](MenuObject& o, const json& args, ResourceTable& table) -> Result<void> {
        auto item = object_arg(args, "item", table);
        if (!item) return fail(item.error());
        // Compares pointers, so it finds this very object and not one with the same id or text. An
        // object listed twice loses only its first place.
        auto it = std::find(o.children.begin(), o.children.end(), *item);
        if (it == o.children.end()) return fail("the item is not in this menu");
        o.children.erase(it);
        return {};
    });
    change("menu|remove_at", [](MenuObject& o, const json& args, ResourceTable&) -> Result<void> {
        auto position = id_arg(args, "position");
        // Unlike for an insert, the size itself is out of range here, as no entry stands there; an
        // empty menu therefore refuses every position.
        if (!position || *position >= o.children.size())
            return fail("the argument position must be within the menu");
        o.children.erase(o.children.begin() + static_cast<std::ptrdiff_t>(*position));
        return {};
    });
    change("menu|set_text", [](MenuObject& o, const json& args, ResourceTable&) -> Result<void> {
        auto text = text_arg(args, "text");
        if (!text) return fail(text.error());
        if (!o.has_text() || o.kind == Kind::Menu) return fail("this menu object has no text");
        o.text = *text;
        return {};
    });
    change("menu|set_enabled", [](MenuObject& o, const json& args, ResourceTable&) -> Result<void> {
        auto enabled = flag_arg(args, "enabled");
        if (!enabled) return fail(enabled.error());
        o.enabled = *enabled;
        return {};
    });
    change("menu|set_checked", [](MenuObject& o, const json& args, ResourceTable&) -> Result<void> {
        auto checked = flag_arg(args, "checked");
        if (!checked) return fail(checked.error());
        if (o.kind != Kind::Check) return fail("only check items are checked");
        o.checked = *checked;
        return {};
    });
    change("menu|set_accelerator", [](MenuObject& o, const json& args, ResourceTable&) -> Result<void> {
        const json* acc = optional_arg(args, "accelerator");
        // A missing accelerator, or one that is not a text, becomes the empty text, which clears
        // the shortcut.
        const std::string accelerator = acc && acc->is_string() ? acc->get<std::string>() : "";
        if (o.kind != Kind::Item && o.kind != Kind::Check) return fail("only items have accelerators");
        auto valid = check_accelerator(accelerator);
        if (!valid) return fail(valid.error());
        o.accelerator = accelerator;
        return {};
    });
}

}  // namespace brivane::services
