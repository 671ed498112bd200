"""Plain-Python transcription of the live run: the oracle for the native one.

It reaches every host operation, `time`, `random`, `os`, `tk`, `messagebox`,
`datetime`, the graph and the module's own functions through the module `Z`
at the time of use, as the native run does, so that both run against the same
fakes. `mends` names the corrections applied (all of them by default); leaving
one out gives the behaviour it replaces, which the mend tests must reject.
"""
from support.live.rules import after_miss, first_stop, outcome

# The corrections of faults in the behaviour this run was first built to:
# a pause between polls of the form file, the file emptied after a poll that
# found data, the settings checked before the table is touched, the intake
# tried again after a closed first window, nothing booked for a closed betting
# gate, hits paid on the unit laid, and each level's position chosen once.
ALL_MENDS = frozenset({"poll_pause", "empty_after_poll", "settings_check", "intake_retry",
                       "closed_gate_books_nothing", "pay_unit_laid", "choose_once"})
DEFAULT_FROM_ADDR = "support@zelvane.example"


def zelvane_strategy(Z, casino, table, currency, base_unit, initial_balance, goal, max_loss,
                     number, to_addr, version, liveStats, mends=ALL_MENDS):
    if casino == "Stake_us":
        root = Z.tk.Tk()
        root.withdraw()
        root.attributes("-topmost", True)
        Z.messagebox.showerror("Zelvane", f"The Zelvane strategy does not work on {casino} yet.",
                               parent=root)
        Z.time.sleep(1)
        root.destroy()
        Z.os._exit(0)
        return None

    if number == 0:
        user_data_path = Z.os.path.join(Z.os.getenv("APPDATA"), "Orvane_Roulette")
        Z.os.makedirs(user_data_path, exist_ok=True)
        file_path = Z.os.path.join(user_data_path, "form_data.txt")
        data = Z.read_data_from_file(file_path)
        open(file_path, "w").close()
        while data is None:
            if "poll_pause" in mends:
                Z.time.sleep(0.1)
            data = Z.read_data_from_file(file_path)
            if "empty_after_poll" in mends and data is not None:
                open(file_path, "w").close()
        starting_corners = int(Z.process_data(data)[0])
        ending_splits = int(Z.process_data(data)[1])
        number = [starting_corners, ending_splits]
    starting_corners = number[0]
    ending_splits = number[1]
    if "settings_check" in mends:
        if starting_corners not in (1, 2, 3):
            raise ValueError(f"starting corner count must be 1, 2 or 3, not {starting_corners!r}")
        if ending_splits not in (26, 28, 30):
            raise ValueError(f"number coverage must be 26, 28 or 30, not {ending_splits!r}")
        if not base_unit > 0:
            raise ValueError(f"base unit must be above 0, not {base_unit!r}")

    start = Z.time.time()
    initial_balance = round(initial_balance, 2)
    balance = initial_balance
    last_balance = initial_balance
    max_loss = round(max_loss, 2)
    goal = round(goal, 2)
    starting_corners = number[0]
    ending_splits = number[1]
    level = starting_corners
    bet_amount = round(level * base_unit, 2)
    results = []
    corners = []
    splits = []
    winning_splits = splits
    winning_corners = []
    just_start = True
    spin = 1
    spins = []
    balances = []
    mute_called = False
    message_told = False

    while Z.Merovan.is_light(casino, table):
        if not mute_called:
            Z.Merovan.mute(casino, table)
            mute_called = True
        if not message_told:
            Z.Merovan.speak_message()
            Z.time.sleep(7)
            Z.Merovan.speak_message()
            message_told = True

    if liveStats:
        live_graph = Z.Live_Graph.LiveGraph("Live Stats", "Zelvane", "assets/Merovan_logo.ico",
                                            initial_balance)
        live_graph.update_graph("Zelvane", [0], [initial_balance], 0)
        live_graph.keep_alive()

    win = loss = False
    level_rose = False  # the last pass settled a loss
    chosen = [None] * 6
    winning_splits_1 = winning_splits_2 = winning_splits_3 = None
    possible_splits = None

    def pick(k):
        nonlocal winning_corners, corners
        if k == 0:
            chosen[0] = Z.get_missed_corner(results)
            winning_corners = chosen[0]
        else:
            chosen[k] = Z.get_missed_corner(results, exclude_corners=list(chosen[:k]))
            winning_corners = []
            for corner in chosen[:k + 1]:
                winning_corners = winning_corners + corner
        corners = [winning_corners[i] for i in range(0, 4 * (k + 1), 4)]

    def stake(amount, positions, announce=False):
        unit_counts_dict = Z.Merovan.find_best_combination(casino, table, currency,
                                                           round(amount, 2), version)
        for base_unit_1, count in unit_counts_dict.items():
            Z.Merovan.click_at_base_unit(casino, table, currency, base_unit_1, balance,
                                         initial_balance, version)
            for position in positions:
                if announce:
                    print(f"after for loop, the corners list is {corners}")
                for click in range(count):
                    if isinstance(position, tuple):
                        Z.Merovan.click_on_cheval(casino, table, position[0], position[1])
                    else:
                        Z.Merovan.click_on_square(casino, table, position)
                    Z.time.sleep(0.05)

    def split(k):
        return [(splits[2 * k], splits[2 * k + 1])]

    def repeat(pause=0.2):
        Z.Merovan.click_at_repeat(casino, table, initial_balance, version)
        Z.time.sleep(pause)

    def won_layout(last_level):
        repeat()
        stake(2 * base_unit, corners)
        stake(base_unit, split(0))
        if last_level >= 8 and ending_splits in (28, 30):
            stake(base_unit, split(1))
        if last_level >= 9 and ending_splits == 30:
            stake(base_unit, split(2))

    def full_layout_7():
        bet_on_corner = round(2 * bet_amount / 13, 2)
        bet_on_all = round(6 * bet_on_corner, 2)
        if Z.Merovan.optimize_bet_placement(casino, table, currency, 6, round(bet_on_all, 2),
                                            version) == "Old way":
            stake(bet_on_corner, corners)
        else:
            bets, doubles = Z.Merovan.optimize_bet_placement(casino, table, currency, 6,
                                                             round(bet_on_all, 2), version)
            for i in range(len(bets)):
                if bets[i] != 0:
                    Z.Merovan.click_at_base_unit(casino, table, currency, bets[i], balance,
                                                 initial_balance, version)
                    for corner in corners:
                        Z.Merovan.click_on_square(casino, table, corner)
                        Z.time.sleep(0.05)
                if doubles[i] != 0:
                    for j in range(doubles[i]):
                        Z.time.sleep(0.2)
                        Z.Merovan.click_at_double(casino, table, initial_balance, version)
        stake(bet_amount / 13, split(0))

    def place():
        if starting_corners not in (1, 2, 3):
            return
        if level in (1, 2, 3):
            stake(bet_amount / level, corners, announce=True)
        elif level in (4, 5, 6):
            if win:
                repeat()
                stake(base_unit, corners)
            elif loss:
                repeat(0.1)
                stake(bet_amount / level, [corners[-1]])
        elif level == 7:
            if win:
                won_layout(7)
            elif loss:
                full_layout_7()
        elif level == 8:
            if win:
                won_layout(8)
            elif loss:
                repeat()
                if ending_splits in (28, 30):
                    stake(bet_amount / 14, split(1))
        elif level == 9:
            if win:
                won_layout(9)
            elif loss:
                repeat()
                if ending_splits == 30:
                    stake(bet_amount / 15, split(2))
        else:
            if win:
                won_layout(9)
            elif loss:
                repeat()

    while first_stop(balance, initial_balance, goal, max_loss, bet_amount,
                     lambda: Z.Merovan.max_bets(casino, table)[3]) is None:
        # Intake.
        if just_start:
            if Z.Merovan.can_I_bet(casino, table):
                for i in range(1, 14):
                    result = Z.Merovan.result_check(casino, table, i)
                    results.append(result)
                Z.Merovan.bet_time_closed(casino, table)
                if Z.Merovan.can_I_bet(casino, table):
                    result = Z.Merovan.result_check(casino, table, 1)
                    results = [result] + results
                results = results + [Z.random.randint(0, 36) for _ in range(1300)]
            elif "intake_retry" in mends:
                Z.time.sleep(1)
                continue

        # Choice.
        fresh = level_rose if "choose_once" in mends else loss
        if starting_corners == 1:
            if level == 1:
                pick(0)
            elif level == 2 and fresh:
                pick(1)
            elif level == 3 and fresh:
                pick(2)
            print(f"the corners list is {corners}")
        elif starting_corners == 2:
            if level == 2:
                pick(0)
                pick(1)
            elif level == 3 and fresh:
                pick(2)
        elif starting_corners == 3:
            if level == 3:
                pick(0)
                pick(1)
                pick(2)
        if level == 4 and fresh:
            pick(3)
        if level == 5 and fresh:
            pick(4)
        if level == 6 and fresh:
            pick(5)
        if 1 <= level <= 6:
            splits = winning_splits = []
        if level == 7 and fresh:
            possible_splits = Z.get_corner_splits(winning_corners)
            winning_splits_1 = Z.get_missed_split(results, possible_splits)
            splits = winning_splits = winning_splits_1
        if level == 8 and fresh and ending_splits != 26:
            possible_splits = [n for n in possible_splits if n not in winning_splits]
            winning_splits_2 = Z.get_missed_split(results, possible_splits)
            splits = winning_splits = winning_splits_1 + winning_splits_2
        if level == 9 and fresh:
            if ending_splits == 26:
                splits = winning_splits = winning_splits_1
            elif ending_splits == 28:
                splits = winning_splits = winning_splits_1 + winning_splits_2
            if ending_splits == 30:
                possible_splits = [n for n in possible_splits if n not in winning_splits]
                winning_splits_3 = Z.get_missed_split(results, possible_splits)
                splits = winning_splits = winning_splits_1 + winning_splits_2 + winning_splits_3
        if level >= 10:
            if ending_splits == 26:
                splits = winning_splits = winning_splits_1
            elif ending_splits == 28:
                splits = winning_splits = winning_splits_1 + winning_splits_2
            elif ending_splits == 30:
                splits = winning_splits = winning_splits_1 + winning_splits_2 + winning_splits_3
        winning_numbers = winning_corners + winning_splits
        print(f"The winning numbers are {winning_numbers}")
        print("-" * 40)

        # Gate, graph point and placement.
        gate_open = bool(Z.Merovan.can_I_bet(casino, table))
        if gate_open:
            spins.append(spin - 1)
            balances.append(balance)
            if not just_start and liveStats:
                live_graph.update_graph("Zelvane", spins, balances, round(bet_amount, 2))
                live_graph.keep_alive()
            place()

        # Settlement.
        settles = gate_open or "closed_gate_books_nothing" not in mends
        if settles:
            balance = balance - round(bet_amount, 2)
            balance = round(balance, 2)
        Z.time.sleep(1)
        level_rose = False
        if Z.Merovan.bet_time_closed(casino, table):
            if Z.Merovan.can_I_bet(casino, table):
                if settles:
                    spin += 1
                result = Z.Merovan.result_check(casino, table, 1)
                results = [result] + results
                if settles:
                    if result in winning_numbers:
                        win, loss = True, False
                        if level <= 6:
                            balance += 9 * round(bet_amount / level, 2)
                        else:
                            if "pay_unit_laid" in mends:
                                d = 12 + len(splits) // 2
                            else:
                                d = 13 if level == 7 else 14 if level == 8 else 15
                            if result in winning_corners:
                                balance += 9 * round(2.0 * bet_amount / d, 2)
                            elif result in splits:
                                balance += 18 * round(1.0 * bet_amount / d, 2)
                        balance = round(balance, 2)
                        if balance >= round(last_balance, 2):
                            last_balance = round(balance, 2)
                            level = starting_corners
                            bet_amount = round(starting_corners * base_unit, 2)
                        elif level <= 6:
                            bet_amount += round(level * base_unit, 2)
                        elif level == 7:
                            bet_amount += round(12 * base_unit + 1.0 * base_unit, 2)
                        elif level == 8:
                            if ending_splits == 26:
                                bet_amount += round(12 * base_unit + 1.0 * base_unit, 2)
                            elif ending_splits in (28, 30):
                                bet_amount += round(12 * base_unit + 2.0 * base_unit, 2)
                        else:
                            if ending_splits == 26:
                                bet_amount += round(12 * base_unit + 1.0 * base_unit, 2)
                            elif ending_splits == 28:
                                bet_amount += round(12 * base_unit + 2.0 * base_unit, 2)
                            elif ending_splits == 30:
                                bet_amount += round(12 * base_unit + 3.0 * base_unit, 2)
                    else:
                        win, loss = False, True
                        level, bet_amount = after_miss(level, bet_amount, base_unit,
                                                       ending_splits)
                    bet_amount = round(bet_amount, 2)
                    level_rose = loss
            print(f"Balance after result check is {balance}")
            print(f"The next bet amount is {bet_amount}")
            print(f"The next level is {level}")
        just_start = False

    # End and report.
    spins.append(spin - 1)
    balances.append(balance)
    if liveStats:
        live_graph.update_graph("Zelvane", spins, balances, 0)
        live_graph.keep_alive()
    result = outcome(balance, initial_balance, goal, max_loss, bet_amount,
                     lambda: Z.Merovan.max_bets(casino, table)[3])
    end = Z.time.time()
    total_time = Z.Merovan.format_time(int(end - start))
    current_date = Z.datetime.now().date()
    formatted_date = current_date.strftime("%d/%m/%Y")
    Z.Merovan.save_balance(spins)
    Z.Merovan.save_balance(balances)
    Z.Merovan.save_data([formatted_date, casino, "Zelvane", base_unit, initial_balance, goal,
                         balance, result, total_time])
    from_addr = Z.os.getenv("ZELVANE_FROM_ADDR") or DEFAULT_FROM_ADDR
    Z.Merovan.send_email(casino, table, to_addr, result, currency, base_unit, initial_balance,
                         balance, goal, total_time, "Zelvane", from_addr=from_addr)
    if liveStats:
        live_graph.run()
    return None
