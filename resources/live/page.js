// What the court's results page and the results office's page share: the
// event stream with polling while it is down, the state line, and the
// medals, clubs' standings and rankings as tables.
"use strict";
const $ = (id) => document.getElementById(id);

function esc(text) {
  return String(text == null ? "" : text).replace(/[&<>"']/g, (c) =>
    ({"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;"}[c]));
}

async function getJson(path) {
  const response = await fetch(path, {cache: "no-store"});
  if (!response.ok) throw new Error(path + ": " + response.status);
  return response.json();
}

// Follows the snapshots: `apply` gets {now, queue} (an event carries the
// queue only when it changed); `lost` is said while nothing answers.
function follow(apply, lost) {
  let stream = null, pollTimer = null, lastUpdate = null, queueShown = false;
  const setState = (kind, text) => {
    $("state").className = "state " + kind;
    $("stateText").textContent = text;
  };
  const stamp = () => {
    if (!lastUpdate) return;
    const seconds = Math.round((Date.now() - lastUpdate) / 1000);
    const when = seconds < 5 ? "только что" : seconds < 60 ? seconds + " с назад" : Math.round(seconds / 60) + " мин назад";
    setState(stream ? "live" : "poll", (stream ? "В прямом эфире" : "Обновление раз в 5 с") + " · обновлено " + when);
  };
  const take = (snapshot) => {
    apply(snapshot);
    lastUpdate = Date.now();
    stamp();
    if (snapshot.queue) {
      queueShown = true;
    } else if (!queueShown) {
      // A stream's first event carries the queue only if it had just
      // changed: a page that has none yet asks for it.
      queueShown = true;
      getJson("/api/queue").then((queue) => take({now: snapshot.now, queue: queue}), () => { queueShown = false; });
    }
  };
  const poll = async () => {
    try {
      const [now, queue] = await Promise.all([getJson("/api/now"), getJson("/api/queue")]);
      take({now: now, queue: queue});
    } catch (e) { setState("", lost); }
  };
  const startPolling = () => {
    if (pollTimer) return;
    poll();
    pollTimer = setInterval(poll, 5000);
  };
  const connect = () => {
    if (!window.EventSource) { startPolling(); return; }
    stream = new EventSource("/events");
    stream.addEventListener("snapshot", (e) => {
      if (pollTimer) { clearInterval(pollTimer); pollTimer = null; }
      take(JSON.parse(e.data));
    });
    stream.onerror = () => {
      // The stream dropped (or the server refused one more): poll, and try the stream again later.
      stream.close();
      stream = null;
      startPolling();
      setTimeout(connect, 30000);
    };
  };
  setInterval(stamp, 5000);
  connect();
}

// The medals of the finished categories; `heading` names a category.
function medalsHtml(data, heading) {
  const cats = data.categories || [];
  return cats.length ? cats.map((c) => heading(c) + "<table>" +
    c.medals.map((m) => '<tr><td><span class="medal ' + esc(m.medal) + '" title="' + esc(m.medalName) + '"></span></td>' +
      '<td class="place">' + esc(m.place) + "</td><td><b>" + esc(m.athlete) + "</b>" +
      (m.details ? "<br><small>" + esc(m.details) + "</small>" : "") + "</td></tr>").join("") + "</table>").join("")
    : '<div class="note">Ни одна категория ещё не завершена.</div>';
}

function clubsHtml(data) {
  const clubs = data.clubs || [];
  return clubs.length ? '<table><tr><th>Место</th><th>Клуб</th><th class="num">З</th><th class="num">С</th>' +
    '<th class="num">Б</th>' + (data.byPoints ? '<th class="num">Очки</th>' : "") + "</tr>" +
    clubs.map((c) => '<tr><td class="place">' + esc(c.place) + "</td><td>" + esc(c.club) + '</td><td class="num">' + c.gold +
      '</td><td class="num">' + c.silver + '</td><td class="num">' + c.bronze + "</td>" +
      (data.byPoints ? '<td class="num">' + c.points + "</td>" : "") + "</tr>").join("") + "</table>"
    : '<div class="note">Медалей пока нет.</div>';
}

function rankingHtml(data) {
  if (!data || !data.rows.length) return '<div class="note">Результатов этого круга пока нет.</div>';
  return '<table><tr><th>Место</th><th>Спортсмен</th><th class="num">Итог</th><th class="num">Презент.</th></tr>' +
    data.rows.map((r) => '<tr class="' + (r.advances ? "adv" : "") + '"><td class="place">' + esc(r.place) + "</td><td>" +
      esc(r.athlete) + (r.details ? '<br><small>' + esc(r.details) + "</small>" : "") +
      (r.reason ? ' <small>' + esc(r.reason) + "</small>" : "") + '</td><td class="num">' + esc(r.total) +
      '</td><td class="num">' + esc(r.presentation) + "</td></tr>").join("") +
    "</table>" + (data.advancing ? '<div class="note">Зелёная черта — проходят в следующий круг (' + data.advancing + ").</div>" : "");
}

// The category and round pickers with the chosen round's ranking. `key`
// tells categories apart, `label` names one, `path` asks for a round's
// ranking. Returns what reads the categories again.
function rankingPicker(key, label, path) {
  let categories = [];
  const chosenCategory = () => categories.find((c) => key(c) === $("category").value);
  const loadRanking = async () => {
    const c = chosenCategory(), round = $("round").value;
    if (!c || !round) { $("ranking").innerHTML = '<div class="note">Результатов пока нет.</div>'; return; }
    let data = null;
    try { data = await getJson(path(c, round)); } catch (e) { /* not ranked yet */ }
    $("ranking").innerHTML = rankingHtml(data);
  };
  const fillRounds = (keep) => {
    const c = chosenCategory();
    const chosen = $("round").value;
    const rounds = c ? c.rounds : [];
    $("round").innerHTML = rounds.map((r) => '<option value="' + r + '">Круг ' + r + "</option>").join("");
    if (keep && rounds.map(String).includes(chosen)) $("round").value = chosen;
    else if (rounds.length) $("round").value = rounds[rounds.length - 1];
    loadRanking();
  };
  $("category").addEventListener("change", () => fillRounds(false));
  $("round").addEventListener("change", loadRanking);
  return async () => {
    try {
      categories = (await getJson("/api/categories")).categories || [];
    } catch (e) { return; }
    const chosen = $("category").value;
    $("category").innerHTML = categories.map((c) => '<option value="' + esc(key(c)) + '">' + label(c) + "</option>").join("");
    if (categories.some((c) => key(c) === chosen)) $("category").value = chosen;
    fillRounds(true);
  };
}

// What reads the results again when they changed: the medals (a category
// headed by `heading`), the clubs' standings, and the pickers' categories.
function resultsReader(heading, loadRankings) {
  return () => {
    getJson("/api/medals").then((data) => {
      $("medals").innerHTML = medalsHtml(data, heading);
      $("clubs").innerHTML = clubsHtml(data);
    }, () => { /* the next version tries again */ });
    loadRankings();
  };
}
