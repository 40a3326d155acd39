// The browser's storage as the show's folder, for the files the show writes (MIDAS.CFG): before
// the program starts, every file kept in localStorage is put into the in-memory file system, and
// each file written there is copied back when it is closed. Bytes are kept as hex text. Where the
// browser refuses the storage (a private window may), the files live for the visit only.
var VartelioStorage = {
  prefix: 'vartelio:file:',

  // The browser's storage, or null where it refuses it.
  store: function () {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  },

  seed: function () {
    const localStorage = VartelioStorage.store();
    if (!localStorage) return;
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (!key.startsWith(VartelioStorage.prefix)) continue;
      const hex = localStorage.getItem(key);
      const bytes = new Uint8Array(hex.length / 2);
      for (let j = 0; j < bytes.length; j++) bytes[j] = parseInt(hex.substr(j * 2, 2), 16);
      FS.writeFile('/' + key.slice(VartelioStorage.prefix.length), bytes);
    }
  },

  persist: function (path) {
    const name = path.replace(/^\//, '');
    if (name.includes('/')) return;
    const bytes = FS.readFile(path);
    let hex = '';
    for (const b of bytes) hex += b.toString(16).padStart(2, '0');
    try { VartelioStorage.store().setItem(VartelioStorage.prefix + name, hex); } catch (e) {}
  },

  // Once the program runs, a file it closes after writing in its folder is kept, and one it
  // removes is forgotten; what the page itself put there (the module) is not.
  tracking: false,

  watchFiles: function () {
    const close = FS.close;
    FS.close = function (stream) {
      const written = (stream.flags & 3) !== 0; // O_WRONLY or O_RDWR
      const path = stream.path;
      const result = close.apply(this, arguments);
      if (VartelioStorage.tracking && written && path && !path.startsWith('/platform/')) VartelioStorage.persist(path);
      return result;
    };
    const unlink = FS.unlink;
    FS.unlink = function (path) {
      const result = unlink.apply(this, arguments);
      const name = String(path).replace(/^\//, '');
      const store = VartelioStorage.store();
      if (VartelioStorage.tracking && store && !name.includes('/')) store.removeItem(VartelioStorage.prefix + name);
      return result;
    };
    // A save is written under a private name and renamed over its own: the file is kept under
    // its new name only.
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      const name = String(from).replace(/^\//, '');
      const store = VartelioStorage.store();
      if (VartelioStorage.tracking && store && !name.includes('/')) store.removeItem(VartelioStorage.prefix + name);
      if (VartelioStorage.tracking) VartelioStorage.persist(String(to));
      return result;
    };
  },

  clear: function () {
    const localStorage = VartelioStorage.store();
    if (!localStorage) return;
    const keys = [];
    for (let i = 0; i < localStorage.length; i++) {
      if (localStorage.key(i).startsWith(VartelioStorage.prefix)) keys.push(localStorage.key(i));
    }
    for (const key of keys) localStorage.removeItem(key);
  },
};

Module['preRun'] = (Module['preRun'] || []).concat([function () {
  VartelioStorage.seed();
  VartelioStorage.watchFiles();
}]);
Module['vartelioStorage'] = VartelioStorage;
