#!/usr/bin/env bash
# The namespace check on small fake trees: each case writes a few files over a tree that
# keeps the scheme, runs tools/check-namespaces.sh on it and compares the exit status and
# the message.
set -u
check="$(cd "$(dirname "$0")/.." && pwd)/check-namespaces.sh"
source "$(dirname "$0")/tree-cases.sh"

base=(
  'platform/engine/App.h=#pragma once\nnamespace egress {\nclass App {\n public:\n  int frame = 0;\n};\n}  // namespace egress'
  'platform/engine/tests/Fixture.h=#pragma once\nnamespace egress::testing {\nint Frames();\n}  // namespace egress::testing'
  'platform/physics/Ray.h=#pragma once\nnamespace egress {\nclass App;\n}\nnamespace egress::physics {\nstruct Ray {\n  float length = 0;\n};\nnamespace detail {\nint Cast();\n}  // namespace detail\n}  // namespace egress::physics'
  'ui/OnlineMenu.cpp=namespace egress::menu {\nnamespace {\nconst char* kTitle = "{ not a brace";\n}  // namespace\nint Shown() { return 1; }\n}  // namespace egress::menu'
  'bench/physics/RayBench.cpp=namespace egress::physics {\nint Bench() { return 0; }\n}  // namespace egress::physics'
)

run_case scheme-kept 0 'namespaces kept: 5 files'
run_case game-ui-in-platform-ui 1 \
  'ui/HudText.h:3: defines in namespace egress::ui; files of ui define in egress::menu' \
  'ui/HudText.h=#pragma once\nnamespace egress::ui {\nint Width();\n}  // namespace egress::ui'
run_case module-in-bare-egress 1 \
  'platform/physics/Shape.h:3: defines in namespace egress; files of platform/physics define in egress::physics' \
  'platform/physics/Shape.h=#pragma once\nnamespace egress {\nstruct Shape {};\n}  // namespace egress'
run_case kit-in-another-module 1 \
  'platform/engine/Scene.h:4: defines in namespace egress::physics; files of platform/engine define in egress' \
  'platform/engine/Scene.h=#pragma once\nnamespace egress {\nnamespace physics {\nint Bodies();\n}  // namespace physics\n}  // namespace egress'
run_case kit-nested-own 0 'namespaces kept' \
  'platform/engine/Fields.h=#pragma once\nnamespace egress {\nnamespace fields {\nint Count();\n}  // namespace fields\n}  // namespace egress'
# Braces in strings do not count: the file's second namespace is still seen as opened.
run_case braces-in-strings 1 \
  'world/tests/SceneTest.cpp:8: defines in namespace egress::ui; files of world define in egress::world' \
  'world/tests/SceneTest.cpp=namespace egress::world {\nconst char* kScene = R"({\n  "objects": [{"name": "}"}\n)";\nconst char kOpen = \x27{\x27;\n}  // namespace egress::world\nnamespace egress::ui {\nint Shown();\n}  // namespace egress::ui'
run_case global-after-namespace 0 'namespaces kept' \
  'apps/egress/main.cpp=namespace egress::commands {\nint Run();\n}  // namespace egress::commands\nint main() { return egress::commands::Run(); }'
run_case folder-without-row 1 \
  'tools/x/Thing.cpp: its folder has no row in the namespace table' \
  'tools/x/Thing.cpp=namespace egress {\nint Thing();\n}'

finish_cases
