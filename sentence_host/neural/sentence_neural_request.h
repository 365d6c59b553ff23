#pragma once

// The sentence engine's request to score candidate sentences.

#include "core/sentence/input/sentence_composition_request.h"
