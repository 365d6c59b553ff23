/*
 * Keeps the menus' shared state in function-local statics, created on first use. Configuring
 * replaces catalog and services together; until then the services are all unset, while asking for
 * the catalog throws. The active controller is held weakly, so it reads as null once its owner is
 * gone.
 */
#include "frontend/menus/menu_environment.h"

#include <stdexcept>

#include "frontend/menus/menu_target.h"

namespace tolvane::frontend {
namespace {

struct Configuration {
  std::shared_ptr<MenuCatalog> catalog;
  MenuServices services;
};

Configuration& configuration() {
  static Configuration shared;
  return shared;
}

std::weak_ptr<MenuTarget>& activeController() {
  static std::weak_ptr<MenuTarget> controller;
  return controller;
}

}  // namespace

void TLConfigureMenus(std::shared_ptr<MenuCatalog> catalog, MenuServices services) {
  configuration() = {std::move(catalog), std::move(services)};
}

MenuCatalog& TLMenuCatalog() {
  if (!configuration().catalog)
    throw std::logic_error("Menus are not configured");
  return *configuration().catalog;
}

const MenuServices& TLMenuServices() {
  return configuration().services;
}

void TLSetActiveCandidateController(std::weak_ptr<MenuTarget> controller) {
  activeController() = std::move(controller);
}

void TLClearActiveCandidateController(const MenuTarget* controller) {
  // Clears only its own entry: if B became active before A closes, A's late call leaves B in
  // place.
  if (activeController().lock().get() == controller)
    activeController().reset();
}

std::shared_ptr<MenuTarget> TLActiveCandidateController() {
  return activeController().lock();
}

}  // namespace tolvane::frontend
