/*
 * Builds one instance of each tool in the program and hands it to the registry. Install only
 * passes RegisterAllTools on as a loader and constructs no tool itself; the constructors run when
 * RegisterAllTools is called. Ownership of each tool leaves through Register, so nothing is kept
 * here: there is no list, flag or pointer to consult later. A new tool needs its include above and
 * one Register line below.
 */
#include "tools/catalog/ToolCatalog.h"
#include "app/ToolRegistry.h"
#include "tools/converters/ui/NumberBaseTool.h"
#include "tools/converters/ui/UnixTimeTool.h"
#include "tools/cron/ui/CronParserTool.h"
#include "tools/database/ui/SqlFormatterTool.h"
#include "tools/database/ui/SqlQueryTool.h"
#include "tools/design/ui/ColorPickerTool.h"
#include "tools/design/ui/ContrastCheckerTool.h"
#include "tools/design/ui/PaletteGeneratorTool.h"
#include "tools/encoding/ui/BackslashEscapeTool.h"
#include "tools/encoding/ui/Base64Tool.h"
#include "tools/encoding/ui/HtmlEntityTool.h"
#include "tools/encoding/ui/QRCodeTool.h"
#include "tools/encoding/ui/URLToolsTool.h"
#include "tools/fun/ui/AsciiArtTool.h"
#include "tools/fun/ui/FractalTool.h"
#include "tools/fun/ui/GameOfLifeTool.h"
#include "tools/generators/ui/DiceRollerTool.h"
#include "tools/generators/ui/GuidTool.h"
#include "tools/generators/ui/LoremIpsumTool.h"
#include "tools/generators/ui/RandomNumberTool.h"
#include "tools/generators/ui/RandomStringTool.h"
#include "tools/json/ui/JSONFormatterTool.h"
#include "tools/json/ui/JSONViewerTool.h"
#include "tools/json/ui/JsonCsvTool.h"
#include "tools/network/ui/CurlToCodeTool.h"
#include "tools/network/ui/RestClientTool.h"
#include "tools/network/ui/SubnetCalculatorTool.h"
#include "tools/preview/ui/HtmlPreviewTool.h"
#include "tools/preview/ui/MarkdownTool.h"
#include "tools/security/ui/HashTool.h"
#include "tools/security/ui/JWTTool.h"
#include "tools/system/ui/ClipboardInspectorTool.h"
#include "tools/system/ui/SystemInfoTool.h"
#include "tools/text/ui/CaseConverterTool.h"
#include "tools/text/ui/LineSortTool.h"
#include "tools/text/ui/RegExpTool.h"
#include "tools/text/ui/StringInspectorTool.h"
#include "tools/text/ui/TextDiffTool.h"
#include "tools/text/ui/XmlFormatterTool.h"
#include "tools/time/ui/DateCalculatorTool.h"
#include "tools/time/ui/TimeZoneConverterTool.h"
#include "tools/time/ui/WorldClockTool.h"

#include <memory>

// Creation order; the registry sorts the tools by category and name afterwards.
void ToolCatalog::Install()
{
    // Just the function's address is handed over, so this call stays cheap however many tools
    // there are. RegisterAllTools must keep a signature that SetLoader accepts.
    ToolRegistry::SetLoader(&RegisterAllTools);
}

// The catalogue is a plain list of calls rather than static objects that register themselves. The
// order is therefore the order of the lines, where static initialisation across source files has
// no fixed order, and each tool class is referenced directly, so a linker cannot drop it as
// unused. The function has no guard of its own: calling it twice constructs a second set of tools.
void ToolCatalog::RegisterAllTools()
{
    using ToolRegistry::Register;
    // Each argument is a temporary unique_ptr, so ownership moves into Register without std::move
    // and no line here can use the tool afterwards. One tool is constructed and registered
    // completely before the next line starts.
    Register(std::make_unique<Base64Tool>());
    Register(std::make_unique<ColorPickerTool>());
    Register(std::make_unique<DiceRollerTool>());
    Register(std::make_unique<GuidTool>());
    Register(std::make_unique<JSONFormatterTool>());
    Register(std::make_unique<LoremIpsumTool>());
    Register(std::make_unique<NumberBaseTool>());
    Register(std::make_unique<QRCodeTool>());
    Register(std::make_unique<RandomNumberTool>());
    Register(std::make_unique<UnixTimeTool>());
    Register(std::make_unique<URLToolsTool>());
    Register(std::make_unique<HashTool>());
    Register(std::make_unique<JWTTool>());
    Register(std::make_unique<TextDiffTool>());
    Register(std::make_unique<LineSortTool>());
    Register(std::make_unique<RegExpTool>());
    Register(std::make_unique<MarkdownTool>());
    Register(std::make_unique<RestClientTool>());
    Register(std::make_unique<CaseConverterTool>());
    Register(std::make_unique<HtmlPreviewTool>());
    Register(std::make_unique<StringInspectorTool>());
    Register(std::make_unique<HtmlEntityTool>());
    Register(std::make_unique<SqlFormatterTool>());
    Register(std::make_unique<GameOfLifeTool>());
    Register(std::make_unique<AsciiArtTool>());
    Register(std::make_unique<FractalTool>());
    Register(std::make_unique<RandomStringTool>());
    Register(std::make_unique<ClipboardInspectorTool>());
    Register(std::make_unique<DateCalculatorTool>());
    Register(std::make_unique<WorldClockTool>());
    Register(std::make_unique<TimeZoneConverterTool>());
    Register(std::make_unique<SystemInfoTool>());
    Register(std::make_unique<PaletteGeneratorTool>());
    Register(std::make_unique<ContrastCheckerTool>());
    Register(std::make_unique<SqlQueryTool>());
    Register(std::make_unique<CronParserTool>());
    Register(std::make_unique<BackslashEscapeTool>());
    Register(std::make_unique<JsonCsvTool>());
    Register(std::make_unique<XmlFormatterTool>());
    Register(std::make_unique<CurlToCodeTool>());
    Register(std::make_unique<JSONViewerTool>());
    Register(std::make_unique<SubnetCalculatorTool>());
}
