// The front end's --mapper option: taken out of the command line and handed to the program as
// the board to use ahead of its "corvale.ini".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/boards.h"
#include "frontend/front_ends.h"

namespace {

bool parse(std::vector<std::string> args, std::vector<std::string> *left, std::string *error) {
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    host_options opts;
    bool ok = parse_host_options(&argc, argv.data(), &opts, error);
    left->assign(argv.begin(), argv.begin() + argc);
    return ok;
}

TEST(MapperOption, NamesTheBoardAndLeavesTheRestToTheProgram) {
    std::vector<std::string> left;
    std::string error;
    const std::pair<std::vector<std::string>, uint8_t> cases[] = {
        {{"corvale", "--mapper", "korean", "game.sms"}, BOARD_KOREAN},
        {{"corvale", "game.sms", "--mapper=Codemasters"}, BOARD_CODEMASTERS},
        {{"corvale", "--mapper=none", "game.sms"}, BOARD_NONE},
        {{"corvale", "--mapper", "auto", "game.sms"}, BOARD_AUTO},
    };
    for (const auto &c : cases) {
        mapper_override = BOARD_SEGA;
        ASSERT_TRUE(parse(c.first, &left, &error)) << error;
        EXPECT_EQ(mapper_override, c.second) << c.first[1];
        EXPECT_EQ(left, (std::vector<std::string>{"corvale", "game.sms"}));
    }
    mapper_override = BOARD_AUTO;
    const std::vector<std::vector<std::string>> bad_cases = {{"corvale", "--mapper"},
                                                             {"corvale", "--mapper", "sg1000"}};
    for (const auto &bad : bad_cases) {
        error.clear();
        EXPECT_FALSE(parse(bad, &left, &error));
        EXPECT_EQ(error, "--mapper needs auto, sega, codemasters, korean or none");
        EXPECT_EQ(mapper_override, BOARD_AUTO);
    }
}

} // namespace
