/*
 * Drives the subnet calculator's tool and view from outside: the score Detect gives to pasted
 * text, then an opened view fed through its fields and buttons. Results are read back from labels,
 * lists, column widths and the clipboard. SampleCopyAndClear is one long sequence on one view, so
 * each block starts from the state left by the block before it.
 */
#include "ViewTestSupport.h"
#include "tools/network/ui/SubnetCalculatorTool.h"
#include "tools/network/ui/SubnetCalculatorUI.h"
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TEST(SubnetCalculatorTool, Detect)
{
    SubnetCalculatorTool tool;
    const QString pad50(50, QLatin1Char(' '));
    const struct { QString text; qint64 score; } cases[] = {
        {S("192.168.1.0/24"), 70}, {S("192.168.1.0 255.255.255.0"), 40}, {S("192.168.1.10"), 40},
        {S("192.168.1.0/24\n"), 70}, {S("10.0.0.0/8\n192.168.0.0/16"), 0}, {QString(), 0}, {S("word"), 0},
        {S("10.0.0.0/33"), 0}, {S("2001:db8::/32"), 70}, {S("10.0.0.0") + pad50 + S("/8"), 70},
        {S("10.0.0.0") + pad50 + S(" /8"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tool.Detect(c.text), c.score) << c.text.toStdString();
}

TEST(SubnetCalculatorView, SampleCopyAndClear)
{
    SubnetCalculatorTool tool;
    auto view = OpenView<SubnetCalculatorUI>(tool);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->CanOpenFile());
    EXPECT_EQ(view->StatusLabel()->text(),
              S("Enter an IPv4 or IPv6 address with a prefix, such as 192.168.1.130/26 or 2001:db8::/32."));
    // With no network entered yet, the second column is 240 wide; a valid IPv4 network changes it
    // to 250 further down.
    EXPECT_EQ(view->DetailsWidths(), S("150,240,*"));

    QTest::mouseClick(view->SampleButton(), Qt::LeftButton);
    EXPECT_EQ(view->InputField()->text(), S("192.168.1.130/26"));
    EXPECT_EQ(view->SplitField()->text(), S("28"));
    EXPECT_EQ(view->CheckField()->text(), S("192.168.1.140"));
    EXPECT_EQ(view->DetailsList()->topLevelItemCount(), 12);
    EXPECT_EQ(view->DetailsList()->topLevelItem(0)->text(2), S("11000000.10101000.00000001.10000010"));
    // Going from /26 to /28 adds two prefix bits, so 2^2 = 4 subnets.
    EXPECT_EQ(view->SubnetsList()->topLevelItemCount(), 4);
    EXPECT_EQ(view->SubnetsList()->topLevelItem(0)->text(2), S("192.168.1.129 - 192.168.1.142"));
    EXPECT_EQ(view->SubnetsLabel()->text(), S("Subnets: 4 x /28"));
    EXPECT_EQ(view->ContainsLabel()->text(), S("Yes, 192.168.1.140 is inside this network."));
    EXPECT_TRUE(view->StatusLabel()->text().isEmpty());
    EXPECT_EQ(view->DetailsWidths(), S("150,250,*"));

    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), view->CopyText());
    EXPECT_TRUE(view->CopyText().startsWith(S("Address: 192.168.1.130\n")));
    EXPECT_EQ(view->StatusLabel()->text(), S("Copied."));

    // IPv6 hides the Binary and Broadcast columns; an unreadable input keeps them.
    view->InputField()->setText(S("2001:db8::/32"));
    // setText alone triggers the recalculation. The IPv4 check address from the sample is still in
    // its field, which is why the contains label now reports a different kind of address.
    EXPECT_EQ(view->DetailsWidths(), S("150,*,0"));
    EXPECT_TRUE(view->DetailsList()->isColumnHidden(2));
    EXPECT_TRUE(view->SubnetsList()->isColumnHidden(3));
    EXPECT_EQ(view->ContainsLabel()->text(), S("That is a different kind of address (IPv4 or IPv6)."));
    view->InputField()->setText(S("nonsense"));
    EXPECT_EQ(view->StatusLabel()->text(), S("That is not a valid IPv4 or IPv6 address."));
    EXPECT_EQ(TextColor(view->StatusLabel()), QColor(220, 60, 50));
    // These are still the IPv6 widths from the network before, so the layout doesn't jump while
    // someone is typing.
    EXPECT_EQ(view->SubnetsWidths(), S("50,230,*,0"));
    EXPECT_TRUE(view->CopyText().isEmpty());
    view->InputField()->setText(S("10.0.0.0/8"));
    EXPECT_EQ(view->SubnetsWidths(), S("50,200,300,*"));
    EXPECT_FALSE(view->DetailsList()->isColumnHidden(2));

    // Received text: the first line only; split and contains stay.
    view->ReceiveText(S("\r\n 172.16.0.0/12 \r\n10.0.0.0/8"));
    // The leading empty line is skipped, the spaces around the address are trimmed, and the second
    // network is dropped.
    EXPECT_EQ(view->InputField()->text(), S("172.16.0.0/12"));
    EXPECT_EQ(view->SplitField()->text(), S("28"));

    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    EXPECT_TRUE(view->InputField()->text().isEmpty() && view->SplitField()->text().isEmpty() && view->CheckField()->text().isEmpty());
    EXPECT_EQ(view->DetailsList()->topLevelItemCount(), 0);
    EXPECT_EQ(view->SubnetsLabel()->text(), S("Subnets (enter a prefix length in Split into to list them)"));
}

TEST(SubnetCalculatorView, StarColumnTakesTheRest)
{
    SubnetCalculatorTool tool;
    auto view = OpenView<SubnetCalculatorUI>(tool);
    view->InputField()->setText(S("10.0.0.0/8"));
    QTreeWidget* list = view->DetailsList();
    EXPECT_EQ(list->header()->sectionSize(0), 150);
    EXPECT_EQ(list->header()->sectionSize(1), 250);
    // The two fixed columns take 150 + 250 = 400 pixels, and the star column gets what is left of
    // the viewport.
    EXPECT_EQ(list->header()->sectionSize(2), list->viewport()->width() - 400);
    // No input changes here, so the star column has to follow the new width on the resize alone.
    view->resize(1000, 716);
    EXPECT_EQ(list->header()->sectionSize(2), list->viewport()->width() - 400);
}
