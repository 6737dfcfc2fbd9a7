/*
 * Builds one GTK menu bar per window from the backend's application menu, and registers the
 * commands through which the page changes that menu. Each command runs its change on the AppMenu
 * and, when it succeeds, rebuilds the bar of every open window. Rebuilding destroys the old bar
 * and walks the menu's lines depth first, keeping a stack of menu shells to nest each entry. Each
 * item carries a heap-allocated activation record that is freed with its signal connection.
 * Accelerators go into the window's own accelerator group.
 */
#include "platform/gtk/menu_bar.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/grants/platform_tables.h"
#include "platform/runtime/command_request.h"

namespace platform::gtk {
namespace {

// Owned by the item's signal connection and freed with it. It keeps its own copy of the delivery
// hook (which holds the application weakly) rather than the backend, which the item may outlive.
struct ItemActivation {
  // Copied from the context when the item is built, so a hook set later does not reach existing
  // items; an empty hook makes activation do nothing.
  std::function<void(std::string_view item_id)> deliver;
  std::string id;
};

void handle_item_activate(GtkMenuItem*, gpointer data) {
  auto& activation = *static_cast<ItemActivation*>(data);
  if (activation.deliver) activation.deliver(activation.id);
}

// The destroy notify of the signal connection: it runs when the connection goes, for example when
// the bar holding the item is destroyed.
void free_activation(gpointer data, GClosure*) { delete static_cast<ItemActivation*>(data); }

// The widget of one entry; a submenu gets its (still empty) menu attached.
GtkWidget* build_entry(GtkBackend& backend, ViewRecord& record, const MenuNode& node) {
  // The menu kind itself has no widget and yields nullptr, which the caller skips.
  switch (node.kind) {
    case MenuKind::separator:
      return gtk_separator_menu_item_new();
    case MenuKind::submenu: {
      GtkWidget* item = gtk_menu_item_new_with_mnemonic(node.text.c_str());
      GtkWidget* menu = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(menu), record.accelerators.get());
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
      return item;
    }
    case MenuKind::item: {
      GtkWidget* item = gtk_menu_item_new_with_mnemonic(node.text.c_str());
      g_signal_connect_data(item, "activate", G_CALLBACK(handle_item_activate),
                            new ItemActivation{backend.context().deliver_menu_event, node.id},
                            free_activation, G_CONNECT_DEFAULT);
      const std::string accelerator = gtk_accelerator_text(node.accelerator);
      guint key = 0;
      GdkModifierType modifiers{};
      // An empty or unparsable accelerator leaves key at 0, so the item is added without one and
      // works only by click.
      if (!accelerator.empty()) gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
      if (key != 0) {
        gtk_widget_add_accelerator(item, "activate", record.accelerators.get(), key, modifiers,
                                   GTK_ACCEL_VISIBLE);
      }
      return item;
    }
    case MenuKind::menu:
      return nullptr;
  }
  return nullptr;
}

void rebuild_all(GtkBackend& backend);

template <class Operation>
PlatformCommandHandler menu_command(GtkBackend& backend, Operation operation) {
  // A plain pointer: the handler does not keep the backend alive.
  GtkBackend* owner = &backend;
  return [owner, operation](CommandRequest request) {
    Result<nlohmann::json> answer = operation(owner->menu(), request.arguments);
    // Only a successful change rebuilds the bars; the answer, whether a value or an error, goes
    // back in either case.
    if (answer) rebuild_all(*owner);
    answer_command(request, std::move(answer));
  };
}

}  // namespace

void attach_menu_bar(GtkBackend& backend, ViewRecord& record) {
  // The old bar goes first, so a rebuild never stacks two bars, and a window keeps none once no
  // application menu is set.
  if (record.menubar) {
    gtk_widget_destroy(record.menubar);
    record.menubar = nullptr;
  }
  if (!backend.menu().app_menu()) return;
  GtkWidget* bar = gtk_menu_bar_new();
  // The lines come depth first: the shell of depth d is the menu of the last submenu seen at
  // depth d - 1 (the bar itself for depth 1).
  std::vector<GtkWidget*> shells{bar};
  for (const MenuBarLine& line : backend.menu().menu_bar_lines()) {
    const auto level = static_cast<std::size_t>(line.depth);
    // Example: depths 1 (File submenu), 2 (Open), 1 (Edit). File appends to the bar and pushes its
    // menu, giving [bar, File menu]. Open resizes to 2 and lands in File's menu. Edit resizes to 1
    // and lands on the bar. A depth-3 line under the plain item Open finds only 2 shells and is
    // skipped.
    if (level > shells.size()) continue;  // below a submenu that was not built
    shells.resize(level);
    GtkWidget* widget = build_entry(backend, record, *line.node);
    if (!widget) continue;
    gtk_menu_shell_append(GTK_MENU_SHELL(shells.back()), widget);
    if (line.node->kind == MenuKind::submenu) {
      shells.push_back(gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)));
    }
  }
  gtk_box_pack_start(record.box, bar, FALSE, FALSE, 0);
  // The new widgets start hidden even in a window already shown, so the bar is shown explicitly.
  gtk_widget_show_all(bar);
  record.menubar = bar;
}

namespace {

void rebuild_all(GtkBackend& backend) {
  for (ViewRecord* record : backend.open_views()) attach_menu_bar(backend, *record);
}

// Turns an outcome without a value into the JSON null answer and passes errors through.
Result<nlohmann::json> done(Result<void> outcome) {
  if (!outcome) return outcome.error();
  return nlohmann::json(nullptr);
}

}  // namespace

void register_menu_commands(GtkBackend& backend, PlatformCommandRegistry& registry) {
  registry.add(
      std::string(MENU_NEW_COMMAND),
      menu_command(backend,
                   [](AppMenu& menu, const nlohmann::json& arguments) -> Result<nlohmann::json> {
                     auto number = menu.create(arguments);
                     if (!number) return number.error();
                     return nlohmann::json{{"rid", *number}};
                   }));
  registry.add(std::string(MENU_APPEND_COMMAND),
               menu_command(backend, [](AppMenu& menu, const nlohmann::json& arguments) {
                 return done(menu.append(arguments));
               }));
  registry.add(std::string(MENU_SET_TEXT_COMMAND),
               menu_command(backend, [](AppMenu& menu, const nlohmann::json& arguments) {
                 return done(menu.set_text(arguments));
               }));
  registry.add(std::string(MENU_SET_ACCELERATOR_COMMAND),
               menu_command(backend, [](AppMenu& menu, const nlohmann::json& arguments) {
                 return done(menu.set_accelerator(arguments));
               }));
  registry.add(std::string(MENU_SET_AS_APP_MENU_COMMAND),
               menu_command(backend, [](AppMenu& menu, const nlohmann::json& arguments) {
                 return done(menu.set_as_app_menu(arguments));
               }));
}

}  // namespace platform::gtk
