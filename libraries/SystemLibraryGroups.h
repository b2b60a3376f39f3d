#pragma once
// The groups of built-in functions of the system library, each defined on the
// library's class entry by its own source file.

namespace velmora {

class TluClass;
class TluClasses;

void DefineStringFunctions(TluClass& entry);
void DefineConversionFunctions(TluClass& entry);
void DefineDateFunctions(TluClass& entry);
void DefineNumberFunctions(TluClass& entry);
void DefineVariantFunctions(TluClass& entry);
void DefineDialogFunctions(TluClass& entry);
void DefineFileFunctions(TluClass& entry);
void DefineEngineFunctions(TluClass& entry);
// Create and Free on TObject (and so on every registered class).
void DefineObjectMembers(TluClasses& classes);

} // namespace velmora
