#pragma once

// What the input controller asks of layers built above the front end. The program fills these in;
// an empty function means the service is absent: no Rime schema gets a session and no adjustment
// is saved. Alerts and the add-word window go through the menus' services
// (frontend/menus/menu_environment.h), which the controller's commands share.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frontend/panel/candidate_panel_presenter.h"
#include "platform/error.h"
#include "platform/text_client.h"

namespace tolvane::frontend {

class TolvaneDocumentSession;

// Receives the Rime schema id the engine switched to by itself.
using RimeSchemaChangedHandler = std::function<void(const std::string& rimeSchemaId)>;

struct ControllerServices {
  // The candidate panel's program-wide services (skin view, skin files, motion, clock); the
  // controller fills in its own callbacks (refresh, selection, paging, font size).
  CandidatePanelServices panel;
  // The Rime session of schema `rimeSchemaId` for `client`, reporting the engine's own schema
  // changes to `schemaChanged`; null when it cannot be made now.
  std::function<std::shared_ptr<TolvaneDocumentSession>(const std::string& rimeSchemaId,
                                                        platform::TextClient& client,
                                                        RimeSchemaChangedHandler schemaChanged)>
      makeRimeSession;
  // Saves a candidate adjustment ("{置顶}", "{前移}", "{删除}") of `word` under `code` in the
  // user adjustments of `schemaName`; false with `error` filled when it could not be saved. The
  // reloaded lexicon arrives later as "TolvaneLexiconReloaded".
  std::function<bool(const std::u16string& word, const std::u16string& code,
                     const std::u16string& operation, const std::string& schemaName,
                     bool commonOnly, platform::Error* error)>
      adjustWord;
};

}  // namespace tolvane::frontend
