-- Competition database of the ZAVO court server.
-- Safe to run again: it only creates what is missing and never changes data.
-- Texts are compared byte for byte (utf8mb4_bin), exactly as the program
-- compares them, so two spellings of a name are never merged behind its back.

CREATE DATABASE IF NOT EXISTS zovazi CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
USE zovazi;

-- One row per athlete per form per round (a performance).
CREATE TABLE IF NOT EXISTS vistuplenie (
    idvistuplenie INT NOT NULL AUTO_INCREMENT,
    vistuplenie_nomer INT NOT NULL DEFAULT 0,
    vistuplenie_pokaz INT NOT NULL DEFAULT 1,
    vistuplenie_activno INT NOT NULL DEFAULT 0,
    vistuplenie_zaversheno INT NOT NULL DEFAULT 0,
    vistuplenie_sort DOUBLE NOT NULL DEFAULT 0,
    vistuplenie_sportsmen VARCHAR(255) NOT NULL DEFAULT '',
    phumse_idphumse INT NOT NULL DEFAULT 0,
    vistuplenie_kategoria VARCHAR(255) NOT NULL DEFAULT '',
    vistuplenie_pred INT NOT NULL DEFAULT 0,
    vistuplenie_krugNomer INT NOT NULL DEFAULT 1,
    vistuplenie_count INT NOT NULL DEFAULT 1,
    PRIMARY KEY (idvistuplenie),
    KEY vistuplenie_category_round (vistuplenie_kategoria, vistuplenie_krugNomer),
    KEY vistuplenie_queue (vistuplenie_zaversheno, vistuplenie_activno, vistuplenie_sort)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- When each performance was accepted (for the signed protocol).
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_finishedAt DATETIME NULL DEFAULT NULL;
-- Deductions of 0.3 given to the performance (side-by-side bouts), 0 to 3.
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_deduction INT NOT NULL DEFAULT 0;
-- The competition system the performance belongs to (1 cut-off, 2 side-by-side,
-- 3 flags): each console shows, starts and decides only its own. 0 for rows
-- stored before it was kept; they are settled from their category's rows when
-- a console first uses the queue.
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_system INT NOT NULL DEFAULT 0;
ALTER TABLE vistuplenie ADD INDEX IF NOT EXISTS vistuplenie_system_queue
    (vistuplenie_system, vistuplenie_zaversheno, vistuplenie_activno, vistuplenie_sort);

-- Form catalogue. Ids 0..16 are the traditional forms in list order (the
-- consoles store a form's position in that list as its id); 17 is for flag bouts.
CREATE TABLE IF NOT EXISTS phumse (
    idphumse INT NOT NULL,
    phumse_name VARCHAR(100) NOT NULL DEFAULT '',
    PRIMARY KEY (idphumse)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

INSERT IGNORE INTO phumse (idphumse, phumse_name) VALUES
    (0, 'Тхэгук Иль Джан'),
    (1, 'Тхэгук И Джан'),
    (2, 'Тхэгук Сам Джан'),
    (3, 'Тхэгук Са Джан'),
    (4, 'Тхэгук О Джан'),
    (5, 'Тхэгук Юк Джан'),
    (6, 'Тхэгук Чиль Джан'),
    (7, 'Тхэгук Пхаль Джан'),
    (8, 'Корё'),
    (9, 'Кымган'),
    (10, 'Тхэбэк'),
    (11, 'Пхёнвон'),
    (12, 'Сипджин'),
    (13, 'Читхэ'),
    (14, 'Чхонгвон'),
    (15, 'Хансу'),
    (16, 'Ильё'),
    (17, 'Флажки');

-- One row per court.
CREATE TABLE IF NOT EXISTS settings (
    idsettings INT NOT NULL AUTO_INCREMENT,
    settings_kort VARCHAR(16) NOT NULL DEFAULT '',
    settings_sys VARCHAR(16) NOT NULL DEFAULT '',
    settings_count_judges VARCHAR(16) NOT NULL DEFAULT '',
    settings_vid VARCHAR(16) NOT NULL DEFAULT '',
    PRIMARY KEY (idsettings),
    KEY settings_court (settings_kort)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- One row per terminal that ever registered, keyed by its name.
CREATE TABLE IF NOT EXISTS device (
    iddevice INT NOT NULL AUTO_INCREMENT,
    device_name VARCHAR(255) NOT NULL DEFAULT '',
    device_socketConn INT NOT NULL DEFAULT -1,
    device_sudNum INT NOT NULL DEFAULT 0,
    device_courtNum INT NOT NULL DEFAULT 0,
    device_lastSudNum INT NOT NULL DEFAULT 0,
    device_lastCourtNum INT NOT NULL DEFAULT 0,
    PRIMARY KEY (iddevice),
    KEY device_by_name (device_name),
    KEY device_by_socket (device_socketConn),
    KEY device_by_judge (device_sudNum),
    KEY device_by_court (device_courtNum)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- The seat a judge terminal last held, kept while it is away, so that the
-- same terminal (and only it) gets that seat back when it reconnects.
ALTER TABLE device ADD COLUMN IF NOT EXISTS device_lastSudNum INT NOT NULL DEFAULT 0 AFTER device_courtNum;
ALTER TABLE device ADD COLUMN IF NOT EXISTS device_lastCourtNum INT NOT NULL DEFAULT 0 AFTER device_lastSudNum;
-- The address a terminal registered from, and the address its seat was given
-- to: a seat comes back by itself only to its name from that address.
ALTER TABLE device ADD COLUMN IF NOT EXISTS device_address VARCHAR(45) NOT NULL DEFAULT '' AFTER device_lastCourtNum;
ALTER TABLE device ADD COLUMN IF NOT EXISTS device_seatAddress VARCHAR(45) NOT NULL DEFAULT '' AFTER device_address;

-- Register of judges and their NFC cards.
CREATE TABLE IF NOT EXISTS sudi (
    idsudi INT NOT NULL AUTO_INCREMENT,
    sudi_fio VARCHAR(255) NOT NULL DEFAULT '',
    sudi_karta VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (idsudi),
    KEY sudi_by_card (sudi_karta)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- The judges panel of a category round: which judge is to sit on which seat,
-- chosen from the register or typed (so kept as a name). The round's protocol
-- lists it, and the seats show it while the round runs. Keyed by the category
-- and round like the results, and like them kept when the queue is emptied.
CREATE TABLE IF NOT EXISTS brigada (
    brigada_category VARCHAR(255) NOT NULL,
    brigada_round INT NOT NULL,
    brigada_seat INT NOT NULL,
    brigada_fio VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (brigada_category, brigada_round, brigada_seat)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- Judges who declared themselves ready for a performance.
CREATE TABLE IF NOT EXISTS sudgotov (
    vistuplenie_idvistuplenie INT NOT NULL,
    nomersud INT NOT NULL,
    KEY sudgotov_by_performance (vistuplenie_idvistuplenie, nomersud)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- Grades: one row per judge per performance; a judge's later grade replaces
-- the earlier one (a terminal that retries must not count twice).
CREATE TABLE IF NOT EXISTS ocenki (
    vistuplenie_idvistuplenie INT NOT NULL,
    ocenki_nomsud INT NOT NULL,
    sudi_idsudi INT NULL DEFAULT NULL,
    ocenki_t INT NOT NULL DEFAULT 0,
    ocenki_p INT NOT NULL DEFAULT 0,
    UNIQUE KEY ocenki_one_per_judge (vistuplenie_idvistuplenie, ocenki_nomsud)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- Accepted results of the cut-off system, one row per performance.
-- Totals in thousandths, the overall sum of all grades in tenths.
CREATE TABLE IF NOT EXISTS rang (
    vistuplenie_idvistuplenie INT NOT NULL,
    rang_tot1 DOUBLE NOT NULL DEFAULT 0,
    rang_tot2 DOUBLE NOT NULL DEFAULT 0,
    rang_tot DOUBLE NOT NULL DEFAULT 0,
    rang_vistplenie_pred INT NOT NULL DEFAULT 0,
    rang_sumteh DOUBLE NOT NULL DEFAULT 0,
    rang_sumpres DOUBLE NOT NULL DEFAULT 0,
    rang_sumobsh DOUBLE NOT NULL DEFAULT 0,
    rang_category VARCHAR(255) NOT NULL DEFAULT '',
    rang_athlethe_nomer INT NOT NULL DEFAULT 0,
    rang_athlethe VARCHAR(255) NOT NULL DEFAULT '',
    rang_tekKrug INT NOT NULL DEFAULT 0,
    KEY rang_by_performance (vistuplenie_idvistuplenie),
    KEY rang_by_category_round (rang_category, rang_tekKrug)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- 1: the referee gave this athlete the side-by-side bout that the scores left tied.
ALTER TABLE rang ADD COLUMN IF NOT EXISTS rang_decision INT NOT NULL DEFAULT 0;
-- The system of the performance the result belongs to, kept when the queue is emptied.
ALTER TABLE rang ADD COLUMN IF NOT EXISTS rang_system INT NOT NULL DEFAULT 0;
ALTER TABLE rang ADD INDEX IF NOT EXISTS rang_by_system (rang_system, rang_category);
-- The overall score and the presentation mean exactly, in 1/1200 point (every
-- mean of the judges' grades is a whole number of these); rang_tot and
-- rang_sumpres hold them rounded half up to thousandths. NULL in rows of
-- older versions, which rank by their thousandths.
ALTER TABLE rang ADD COLUMN IF NOT EXISTS rang_totExact BIGINT NULL DEFAULT NULL;
ALTER TABLE rang ADD COLUMN IF NOT EXISTS rang_sumpresExact BIGINT NULL DEFAULT NULL;

-- Each 0.3 deduction with its reason, in the order given (every format); the
-- performance's vistuplenie_deduction is their number. Reasons: 'boundary'
-- (left the boundary), 'time' (the time limit), 'other' (with its text).
CREATE TABLE IF NOT EXISTS deduction (
    iddeduction INT NOT NULL AUTO_INCREMENT,
    vistuplenie_idvistuplenie INT NOT NULL,
    deduction_reason VARCHAR(16) NOT NULL DEFAULT 'other',
    deduction_text VARCHAR(255) NOT NULL DEFAULT '',
    deduction_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (iddeduction),
    KEY deduction_performance (vistuplenie_idvistuplenie)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- An athlete who did not come ('absent'), was withdrawn ('withdrawn') or was
-- disqualified ('disqualified') in a round, with the reason; set on each of
-- the athlete's performances of the round. Their waiting performances are
-- skipped: vistuplenie_zaversheno 2 (0 waits, 1 is accepted).
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_status VARCHAR(16) NOT NULL DEFAULT '';
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_statusReason VARCHAR(255) NOT NULL DEFAULT '';
-- The same status on the athlete's ranking row: listed after the ranked
-- athletes, without a place. rang_scored 0: a row only for the status (the
-- athlete has no result).
ALTER TABLE rang ADD COLUMN IF NOT EXISTS rang_status VARCHAR(16) NOT NULL DEFAULT '';
ALTER TABLE rang ADD COLUMN IF NOT EXISTS rang_statusReason VARCHAR(255) NOT NULL DEFAULT '';
ALTER TABLE rang ADD COLUMN IF NOT EXISTS rang_scored INT NOT NULL DEFAULT 1;

-- A rematch of athletes left fully tied: rang_rematch is the score (in 1/1200
-- point) of the rematch, which orders only the tied athletes; NULL without
-- one. A rematch performance names the ranking row it decides.
ALTER TABLE rang ADD COLUMN IF NOT EXISTS rang_rematch BIGINT NULL DEFAULT NULL;
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_rematchOf INT NOT NULL DEFAULT 0;

-- Corrections of accepted results ordered by the chief referee: one row per
-- value changed (a judge's accuracy or presentation grade in tenths, or the
-- number of 0.3 deductions with judge 0). The category, round, athlete and
-- form are kept in the row, so the record outlives the performance rows; no
-- clearing of the queue deletes it.
CREATE TABLE IF NOT EXISTS correction (
    idcorrection INT NOT NULL AUTO_INCREMENT,
    vistuplenie_idvistuplenie INT NOT NULL,
    correction_judge INT NOT NULL DEFAULT 0,
    correction_field VARCHAR(16) NOT NULL DEFAULT '',
    correction_old INT NOT NULL DEFAULT 0,
    correction_new INT NOT NULL DEFAULT 0,
    correction_reason VARCHAR(255) NOT NULL DEFAULT '',
    correction_orderedBy VARCHAR(255) NOT NULL DEFAULT '',
    correction_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    correction_category VARCHAR(255) NOT NULL DEFAULT '',
    correction_round INT NOT NULL DEFAULT 0,
    correction_athlete VARCHAR(255) NOT NULL DEFAULT '',
    correction_form INT NOT NULL DEFAULT 1,
    PRIMARY KEY (idcorrection),
    KEY correction_by_round (correction_category, correction_round),
    KEY correction_by_performance (vistuplenie_idvistuplenie)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- Log of judges' errors; part of the schema, not used by the server.
CREATE TABLE IF NOT EXISTS error_phumse (
    vistuplenie_idvistuplenie INT NOT NULL,
    nomersud INT NOT NULL,
    error VARCHAR(255) NOT NULL DEFAULT '',
    error_time DATETIME NULL DEFAULT NULL
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- The draw by lot of a category round («Жеребьёвка»): when, the seed that
-- gives the same draw again, the age division whose list the poomsae came
-- from, the running order drawn (one entry per line) and the poomsae drawn.
CREATE TABLE IF NOT EXISTS round_draw (
    draw_category VARCHAR(255) NOT NULL,
    draw_round INT NOT NULL,
    draw_at DATETIME NOT NULL,
    draw_seed BIGINT NOT NULL,
    draw_division VARCHAR(100) NOT NULL DEFAULT '',
    draw_order TEXT NOT NULL,
    draw_forms VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (draw_category, draw_round)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- The designated poomsae of each age division, kept by the secretary for the
-- draw: catalogue ids, comma-separated.
CREATE TABLE IF NOT EXISTS draw_forms (
    draw_division VARCHAR(100) NOT NULL,
    draw_formIds VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (draw_division)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;

-- The athlete as the entry list gave them, on each of their performance rows:
-- registration number (an athlete's identity when present), region, year of
-- birth (0: not given), sex ('М', 'Ж' or ''), club.
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_reg VARCHAR(64) NOT NULL DEFAULT '';
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_region VARCHAR(255) NOT NULL DEFAULT '';
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_birthYear INT NOT NULL DEFAULT 0;
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_sex VARCHAR(8) NOT NULL DEFAULT '';
ALTER TABLE vistuplenie ADD COLUMN IF NOT EXISTS vistuplenie_club VARCHAR(255) NOT NULL DEFAULT '';
