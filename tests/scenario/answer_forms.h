// Load and verify scenarios run on every answer form the loader's table
// allows: a fixture takes a NamedAnswerForm as its parameter and its suite is
// instantiated with RUN_ON_EVERY_ANSWER_FORM.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "sim/answer_form.h"

namespace qs::test {

using NamedAnswerForm = std::pair<std::string, sim::AnswerForm>;

#define RUN_ON_EVERY_ANSWER_FORM(suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(EveryAnswerForm, suite, ::testing::ValuesIn(::qs::sim::everyAnswerForm()), \
                             [](const auto& info) { return info.param.first; })

}  // namespace qs::test

namespace qs::sim {
// The test's name already says which form: keep gtest from dumping bytes.
inline void PrintTo(const AnswerForm&, std::ostream* out) { *out << "answer form"; }
}  // namespace qs::sim
