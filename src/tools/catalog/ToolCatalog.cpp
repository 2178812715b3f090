#include "tools/catalog/ToolCatalog.h"
#include "app/ToolRegistry.h"
#include "tools/converters/NumberBaseTool.h"
#include "tools/converters/UnixTimeTool.h"
#include "tools/cron/CronParserTool.h"
#include "tools/database/SqlFormatterTool.h"
#include "tools/database/SqlQueryTool.h"
#include "tools/design/ColorPickerTool.h"
#include "tools/design/ContrastCheckerTool.h"
#include "tools/design/PaletteGeneratorTool.h"
#include "tools/encoding/BackslashEscapeTool.h"
#include "tools/encoding/Base64Tool.h"
#include "tools/encoding/HtmlEntityTool.h"
#include "tools/encoding/QRCodeTool.h"
#include "tools/encoding/URLToolsTool.h"
#include "tools/fun/AsciiArtTool.h"
#include "tools/fun/FractalTool.h"
#include "tools/fun/GameOfLifeTool.h"
#include "tools/generators/DiceRollerTool.h"
#include "tools/generators/GuidTool.h"
#include "tools/generators/LoremIpsumTool.h"
#include "tools/generators/RandomNumberTool.h"
#include "tools/generators/RandomStringTool.h"
#include "tools/json/ui/JSONFormatterTool.h"
#include "tools/json/ui/JSONViewerTool.h"
#include "tools/json/ui/JsonCsvTool.h"
#include "tools/network/CurlToCodeTool.h"
#include "tools/network/RestClientTool.h"
#include "tools/network/SubnetCalculatorTool.h"
#include "tools/preview/HtmlPreviewTool.h"
#include "tools/preview/MarkdownTool.h"
#include "tools/security/HashTool.h"
#include "tools/security/JWTTool.h"
#include "tools/system/ClipboardInspectorTool.h"
#include "tools/system/SystemInfoTool.h"
#include "tools/text/CaseConverterTool.h"
#include "tools/text/LineSortTool.h"
#include "tools/text/RegExpTool.h"
#include "tools/text/StringInspectorTool.h"
#include "tools/text/TextDiffTool.h"
#include "tools/text/XmlFormatterTool.h"
#include "tools/time/DateCalculatorTool.h"
#include "tools/time/TimeZoneConverterTool.h"
#include "tools/time/WorldClockTool.h"

#include <memory>

// Creation order; the registry sorts the tools by category and name afterwards.
void ToolCatalog::Install()
{
    ToolRegistry::SetLoader(&RegisterAllTools);
}

void ToolCatalog::RegisterAllTools()
{
    using ToolRegistry::Register;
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
