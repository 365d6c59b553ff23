#pragma once

// The numbers that steer the whole-sentence search and the isolation penalty of rare characters.

#include <cstdint>

namespace tolvane::core {

struct SentenceLatticeSettings {
  std::uint64_t beamWidth = 2000;    // states kept per code position
  std::uint64_t topCount = 5;        // length of the top list of a result
  double rankCostWeight = 0.03;      // weight of a candidate's lexical cost
  double tokenBonus = 2.0;           // added once per model token
  double wholeWordBonus = 5.0;       // one word that covers the whole code
  bool autoSelect = true;            // long codes offer all one-token candidates; order by score
  bool evidenceOnTruncated = false;  // read by the early evidence only
  double optimalCodeWeight = 0.0;    // per code unit of a word typed with its optimal code
  double longWordIsolationFactor = 1.0;  // below 1 relieves isolation inside long-code words
  double priorWeight = 0.0;              // weight of the lexical prior on the first candidates
  std::int32_t autoSelectMinimum = 3;    // code length from which autoSelect applies
  bool singleCodeSpace = false;          // "_" after a one-letter code picks its first candidate
};

struct SentenceIsolationSettings {
  std::int32_t rankThreshold = 3000;  // characters ranked above it are rare
  double weight = 2.0;                // penalty per isolated rare character
  bool logScale = false;              // scale the weight by the logarithm of the rank
};

}  // namespace tolvane::core
