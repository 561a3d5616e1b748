// The panels a player can put on the overlay's board, in the order the picker lists them.

export const panelKinds = [
  'game_session',
  'game_stats',
  'clock_date',
  'tips_rotation',
  'overlay_hotkey',
  'chat_feed',
  'launcher_meta',
  'api_ping',
  'friends_online',
  'conversations_count',
  'screen_info',
  'memory_bar',
  'session_pids',
  'rect_source_detail',
  'keyboard_hints',
  'linux_gl_tip',
  'random_mc_fact',
  'poll_meta',
  'instance_list',
  'jvm_ram_tip',
  'network_status',
  'clipboard_hint',
  'modrinth_tip',
  'shader_tip',
  'coordinates_joke',
  'water_reminder',
  'breathing_hint',
  'seed_idea',
] as const;

export type PanelKind = (typeof panelKinds)[number];

export const panelInfo: Record<PanelKind, { title: string; blurb: string }> = {
  game_session: { title: 'Сессия игры', blurb: 'Запущена ли сборка из лаунчера' },
  game_stats: { title: 'CPU / RAM', blurb: 'Процессы Minecraft' },
  clock_date: { title: 'Время и дата', blurb: 'Локальные часы' },
  tips_rotation: { title: 'Советы', blurb: 'Подсказки по игре и лаунчеру' },
  overlay_hotkey: { title: 'Горячая клавиша', blurb: 'Как скрыть оверлей' },
  chat_feed: { title: 'Чат', blurb: 'Последние сообщения (вкладка «Чат»)' },
  launcher_meta: { title: 'Версия лаунчера', blurb: 'Номер сборки' },
  api_ping: { title: 'Пинг API', blurb: 'Задержка до сайта' },
  friends_online: { title: 'Друзья', blurb: 'Список друзей (кратко)' },
  conversations_count: { title: 'Диалоги', blurb: 'Число бесед' },
  screen_info: { title: 'Экран', blurb: 'Разрешение окна оверлея' },
  memory_bar: { title: 'RAM полоса', blurb: 'Визуализация RAM процессов' },
  session_pids: { title: 'PID', blurb: 'Идентификаторы процессов' },
  rect_source_detail: { title: 'Источник рамки', blurb: 'Окно игры или монитор' },
  keyboard_hints: { title: 'Клавиши MC', blurb: 'Полезные бинды' },
  linux_gl_tip: { title: 'Linux / GLX', blurb: 'Подсказка при проблемах с Forge' },
  random_mc_fact: { title: 'Факт', blurb: 'Случайный факт о Minecraft' },
  poll_meta: { title: 'Обновление данных', blurb: 'Как часто оверлей спрашивает лаунчер' },
  instance_list: { title: 'Сборки', blurb: 'Краткий список из лаунчера' },
  jvm_ram_tip: { title: 'Память Java', blurb: 'Совет по -Xmx' },
  network_status: { title: 'Сеть', blurb: 'On-line / офлайн навигация' },
  clipboard_hint: { title: 'Буфер', blurb: 'Копирование координат и т.д.' },
  modrinth_tip: { title: 'Моды', blurb: 'Где искать моды' },
  shader_tip: { title: 'Шейдеры', blurb: 'Нагрузка на GPU' },
  coordinates_joke: { title: 'Координаты', blurb: 'Шутливая панель' },
  water_reminder: { title: 'Вода', blurb: 'Напоминание выпить' },
  breathing_hint: { title: 'Пауза', blurb: 'Короткий перерыв для глаз' },
  seed_idea: { title: 'Сид', blurb: 'Идея для мира' },
};

export function isPanelKind(kind: unknown): kind is PanelKind {
  return typeof kind === 'string' && (panelKinds as readonly string[]).includes(kind);
}

/** A panel's title; a kind the catalogue does not know shows as itself. */
export function panelTitle(kind: string): string {
  return isPanelKind(kind) ? panelInfo[kind].title : kind;
}

// Rotated together every few seconds; with 8 tips and 5 facts a pair comes back after 40 turns.
export const tips = [
  'F3 + H — расширенные подсказки по предметам.',
  'F3 + G — границы чанков (1.10+).',
  'Shift + ПКМ по сундуку с ведром — залить/опустошить.',
  'Костёр готовит еду без угля — положи сырые блоки сверху.',
  'Оверлей не заменяет F3: FPS и координаты смотри в игре.',
  'В расширенных настройках можно сменить горячую клавишу оверлея.',
  'Сборки с Forge: при GLXBadFBConfig лаунчер отключает раннее GLFW-окно на Linux.',
  'Папка mods у каждой сборки своя — не путай с глобальной.',
];

export const facts = [
  'Изначально камень назывался «Stone» и не имел вариантов.',
  'Крипер родился из ошибки модели свиньи.',
  'Нижний мир в масштабе 1:8 к обычному миру.',
  'Эндермены агрятся, если смотреть им в глаза.',
  'Первый прототип Minecraft назывался Cave Game.',
];

export const seedIdeas = [
  'Попробуй сид из даты рождения без нулей впереди.',
  'Случайный набор букв часто даёт интересный спавн.',
  'Готовые рекордные сиды ищи в таблицах спидранеров на speedrun.com.',
];

export function rotated<T>(list: readonly T[], rotation: number): T {
  return list[rotation % list.length]!;
}
