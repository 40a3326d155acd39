// The browser's storage as the show's folder, for the files the show writes (MIDAS.CFG): before
// the program starts, every file kept in localStorage is put into the in-memory file system, and
// each file written there is copied back when it is closed. Bytes are kept as hex text. Where the
// browser refuses the storage (a private window may), the files live for the visit only.
var VartelioStorage = {
  prefix: 'vartelio:file:',
  // What the page itself makes in the folder before the program starts (the font's folder).
  reserved: ['platform'],

  // The browser's storage, or null where it refuses it.
  store: function () {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  },

  // The prefix's keys in storage, or none where the storage cannot be read.
  keys: function () {
    const store = VartelioStorage.store();
    const keys = [];
    try {
      for (let i = 0; store && i < store.length; i++) {
        const key = store.key(i);
        if (typeof key === 'string' && key.startsWith(VartelioStorage.prefix)) keys.push(key);
      }
    } catch (e) {
      return [];
    }
    return keys;
  },

  forget: function (key) {
    try { VartelioStorage.store().removeItem(key); } catch (e) {}
  },

  // Puts each kept file into the folder. A key whose name is no plain file name there (empty, a
  // path, a folder of the file system such as /dev or /tmp) or whose value is not whole bytes in
  // hex would stop the program's start: it is skipped and forgotten.
  seed: function () {
    for (const key of VartelioStorage.keys()) {
      const name = key.slice(VartelioStorage.prefix.length);
      try {
        const hex = VartelioStorage.store().getItem(key);
        if (name === '' || name === '.' || name === '..' || name.includes('/') || VartelioStorage.reserved.includes(name) || typeof hex !== 'string' ||
            !/^(?:[0-9a-fA-F]{2})*$/.test(hex) || FS.analyzePath('/' + name).exists) {
          throw new Error('not a file the folder can take');
        }
        const bytes = new Uint8Array(hex.length / 2);
        for (let j = 0; j < bytes.length; j++) bytes[j] = parseInt(hex.substr(j * 2, 2), 16);
        FS.writeFile('/' + name, bytes);
      } catch (e) {
        VartelioStorage.forget(key);
      }
    }
  },

  // Keeps the bytes of the file at `path` under `name` (its own name by default). Answers false
  // when the storage is full: the bytes are not kept. A storage the browser refuses altogether
  // keeps nothing, and the files live for the visit, as said above.
  persist: function (path, name) {
    name = name || path.replace(/^\//, '');
    if (name.includes('/')) return true;
    const bytes = FS.readFile(path);
    let hex = '';
    for (const b of bytes) hex += b.toString(16).padStart(2, '0');
    try {
      VartelioStorage.store().setItem(VartelioStorage.prefix + name, hex);
    } catch (e) {
      return !VartelioStorage.full(e);
    }
    return true;
  },

  // A storage quota met (each browser names it its own way).
  full: function (e) {
    return e instanceof DOMException &&
      (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' || e.code === 22 || e.code === 1014);
  },

  // What the file layer meets when the storage is full: a full disk (ENOSPC).
  diskFull: function () { return new FS.ErrnoError(51); },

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
      if (VartelioStorage.tracking && !name.includes('/')) VartelioStorage.forget(VartelioStorage.prefix + name);
      return result;
    };
    // A save is written under a private name and renamed over its own: the file is kept under
    // its new name only. The bytes are kept before the rename, so that a storage too full for
    // them fails the rename as a full disk would, and the save fails with it.
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const name = String(from).replace(/^\//, '');
      const target = String(to).replace(/^\//, '');
      if (VartelioStorage.tracking && FS.analyzePath(String(from)).exists && !FS.isDir(FS.stat(String(from)).mode) &&
          !VartelioStorage.persist(String(from), target)) {
        throw VartelioStorage.diskFull();
      }
      const result = rename.apply(this, arguments);
      if (VartelioStorage.tracking && !name.includes('/')) VartelioStorage.forget(VartelioStorage.prefix + name);
      return result;
    };
  },

  clear: function () {
    for (const key of VartelioStorage.keys()) VartelioStorage.forget(key);
  },

  // Whether a setup is kept (MIDAS.CFG, as DOS names it, in any case).
  hasFile: function (name) {
    const wanted = (VartelioStorage.prefix + name).toLowerCase();
    return VartelioStorage.keys().some((key) => key.toLowerCase() === wanted);
  },
};

Module['preRun'] = (Module['preRun'] || []).concat([function () {
  VartelioStorage.seed();
  VartelioStorage.watchFiles();
}]);
Module['vartelioStorage'] = VartelioStorage;
